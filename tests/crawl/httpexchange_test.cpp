// The rules of one HTTP exchange, away from the controller: which reply is cut after its
// header, what a "location:" line leaves in the slot, and what each way of ending a request
// writes into its row.
#include "crawl/httpexchange.h"
#include "crawl/replyheader.h"

#include "fakecrawl.h"

#include <gtest/gtest.h>

namespace {

// Fixture that builds one HttpExchange over its own crawl data and fake screen, with an admit
// callback that records every URL offered. Each test feeds the exchange a StubClient and a
// ConnectionSlot set up by hand.
class HttpExchangeTest : public ::testing::Test {
protected:
    // Every test starts from site.test as the start host, and the location rows and the redirect
    // chain below all use URLs on that host.
    HttpExchangeTest() { data.startHost = "site.test"; }

    // A reply as the client reads it, with its header lines.
    void reply(int status, const std::string& reason, const std::string& contentType,
               std::vector<std::string> extraLines = {})
    {
        // reply() fills the client as if it had read a reply: status, reason, type and header
        // lines whose first is a status line, so reply(404, "Not Found", "text/html") gives
        // {"HTTP/1.1 404 Not Found", "Content-Type: text/html"}.
        client.status = status;
        client.reason = reason;
        client.type = contentType;
        client.header = {"HTTP/1.1 " + std::to_string(status) + " " + reason};
        // An empty content type writes no Content-Type line at all, which is how the "no content
        // type" row gets a header holding only its status line.
        if (!contentType.empty())
            client.header.push_back("Content-Type: " + contentType);
        for (const std::string& line : extraLines)
            client.header.push_back(line);
    }

    CrawlData data;
    FakeScreen screen;
    std::vector<std::string> admitted;
    // Members are built in declaration order, so data, screen and admitted already exist when the
    // exchange is built from them; the callback appends each offered URL to admitted.
    HttpExchange exchange{data, screen, [this](const std::string& url) { admitted.push_back(url); }};
    StubClient client;
    ConnectionSlot slot;
};

TEST_F(HttpExchangeTest, HeaderEndCutsOffWhatIsNoPage)
{
    struct Row {
        const char* name;
        const char* contentType;
        std::vector<std::string> extraLines;
        bool cut;
        bool notText;
        bool attachment;
        bool captionCleared;
    } const rows[] = {
        {"html page", "text/html", {}, false, false, false, false},
        {"plain text in capitals", "TEXT/PLAIN", {}, false, false, false, false},
        {"image", "image/png", {}, true, true, false, false},
        {"no content type", "", {}, true, true, false, false},
        {"text attachment", "text/html", {"Content-Disposition: attachment; filename=a.html"}, true, false, true, true},
        {"inline disposition", "text/html", {"Content-Disposition: inline"}, false, false, false, true},
        {"file transfer", "text/plain", {"Content-Description: File Transfer"}, true, false, true, false},
        // A non-text reply is cut for its type; the attachment test is not even made.
        {"binary attachment", "application/zip", {"Content-Disposition: attachment"}, true, true, false, false},
    };
    // Each row starts from a fresh client and slot and a non-empty caption, so it sees only its
    // own abort count, flags and caption clearing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client = StubClient();
        slot = ConnectionSlot();
        screen.caption = "Tarnwick";
        reply(200, "OK", row.contentType, row.extraLines);
        exchange.onHeaderEnd(client, slot);
        // A cut reply is aborted exactly once and marked stopped; across the table the two always
        // agree, and bodyIsPage is their inverse.
        EXPECT_EQ(client.aborts, row.cut ? 1 : 0);
        EXPECT_EQ(slot.stopped, row.cut);
        EXPECT_EQ(slot.notText, row.notText);
        EXPECT_EQ(slot.attachment, row.attachment);
        // Only text replies with a Content-Disposition line clear the caption, attachment or
        // inline alike; the Content-Description row and the binary attachment keep it.
        EXPECT_EQ(screen.caption.empty(), row.captionCleared);
        EXPECT_EQ(HttpExchange::bodyIsPage(client, slot), !row.cut);
    }

    // A short image whose rest the client reads and drops: not stopped, so still watched.
    client = StubClient();
    // With the client reading a short body to its end itself, the image is marked not-text but not
    // stopped, and bodyIsPage still says no: notText alone keeps the body from counting as a page.
    client.dropsShortBody = true;
    slot = ConnectionSlot();
    reply(200, "OK", "image/png");
    exchange.onHeaderEnd(client, slot);
    EXPECT_TRUE(slot.notText);
    EXPECT_FALSE(slot.stopped);
    EXPECT_FALSE(HttpExchange::bodyIsPage(client, slot));
}

TEST_F(HttpExchangeTest, HeaderEndLeavesAStoppedRequestAlone)
{
    reply(200, "OK", "image/png");
    slot.stopped = true; // the watchdog or "abort and continue" got there first
    // With the slot already stopped, the image reply is neither aborted a second time nor marked
    // not-text.
    exchange.onHeaderEnd(client, slot);
    EXPECT_EQ(client.aborts, 0);
    EXPECT_FALSE(slot.notText);
}

TEST_F(HttpExchangeTest, LocationLineIsResolvedKeptAndOffered)
{
    struct Row {
        const char* line;
        const char* location; // "": not a location line, nothing offered
    } const rows[] = {
        {"Location: http://site.test/new", "http://site.test/new"},
        {"LOCATION:   /up/there  ", "http://site.test/up/there"},
        {"location:b.html", "http://site.test/dir/b.html"},
        {"Content-Location: /elsewhere", ""},
        {"X-Location: /elsewhere", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        slot = ConnectionSlot();
        admitted.clear();
        client.requestUrl = "http://site.test/dir/a.html";
        // The rows show that the name is matched without regard to case and the value is trimmed
        // of surrounding blanks, while Content-Location and X-Location, which only contain the
        // name, leave the slot's location empty.
        exchange.onHeaderLine(client, slot, row.line);
        EXPECT_EQ(slot.location, row.location);
        // A resolved location is both kept in the slot and offered for admission exactly once.
        EXPECT_EQ(admitted, *row.location ? std::vector<std::string>{row.location} : std::vector<std::string>{});
    }
}

TEST_F(HttpExchangeTest, WatchdogClockRestartsWhenTheNameIsResolved)
{
    // The clock stays at 100 when tick 200 arrives while the lookup is still running, and restarts
    // at the tick passed in, 300, once the state is DnsLookupDone.
    slot.lastActivityTick = 100;
    client.currentState = HttpState::DnsLookup;
    exchange.onStateChanged(client, slot, 200);
    EXPECT_EQ(slot.lastActivityTick, 100);
    client.currentState = HttpState::DnsLookupDone;
    exchange.onStateChanged(client, slot, 300);
    EXPECT_EQ(slot.lastActivityTick, 300);
}

TEST_F(HttpExchangeTest, RowOfEachWayARequestEnds)
{
    // Bits, so one row can combine causes: Stopped | NotText is 5, Stopped | TimedOut is 3.
    enum Flag {
        None = 0,
        Stopped = 1,
        TimedOut = 2,
        NotText = 4,
        Attachment = 8,
        Hop = 16,
        Broken = 32,
        NeverEnded = 64
    };
    struct Row {
        const char* name;
        int flags;
        int status;         // as the client read it
        const char* reason; // as the client read it
        const char* contentType;
        const char* location;
        // What the row must hold: a time-out gives status 0 and the time-out reason even after a
        // 200 status line, and an attachment gives kFileTransferStatus and "File Transfer" in
        // place of 200 OK.
        int32_t rowStatus;
        const char* rowReason;
        const char* redirectedTo;
        bool visible;
        // Only the two 200 text pages and the row stopped without a cause count as sitemap pages;
        // errors, redirects, cut or dropped bodies, time-outs and hops do not.
        bool sitemapPage;
    } const rows[] = {
        {"page", None, 200, "OK", "text/html", "", 200, "OK", "Original URL", true, true},
        {"plain text page", None, 200, "OK", "Text/Plain", "", 200, "OK", "Original URL", true, true},
        {"error page", None, 404, "Not Found", "text/html", "", 404, "Not Found", "Original URL", true, false},
        {"redirect", None, 301, "Moved", "text/html", "http://site.test/b", 301, "Moved", "http://site.test/b", true,
         false},
        {"image cut after its header keeps its reason", Stopped | NotText, 200, "OK", "image/png", "", 200, "OK",
         "Original URL", true, false},
        {"attachment", Stopped | Attachment, 200, "OK", "text/html", "", kFileTransferStatus, "File Transfer",
         "Original URL", true, false},
        {"timed out", Stopped | TimedOut, 0, "", "", "", 0, "Connection TimeOut (set in Options)", "Original URL", true,
         false},
        {"timed out after its status line", Stopped | TimedOut, 200, "OK", "text/html", "", 0,
         "Connection TimeOut (set in Options)", "Original URL", true, false},
        {"short image read to its end and dropped", NotText, 200, "OK", "image/png", "", 200, "OK", "Original URL",
         true, false},
        {"stopped twice by abort and continue", Stopped | NeverEnded, 200, "OK", "text/event-stream", "", 0,
         "Connection TimeOut (reply never ended)", "Original URL", true, false},
        {"broken off after a good status line", Broken, 200, "HTTP reply broken off (cut)", "text/html", "", 0,
         "HTTP reply broken off (cut)", "Original URL", true, false},
        {"stopped without a cause keeps no reason", Stopped, 200, "OK", "text/html", "", 200, "", "Original URL", true,
         true},
        {"hop row is hidden and never a sitemap page", Hop, 200, "OK", "text/html", "", 200, "OK", "Original URL",
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        data = CrawlData();
        screen.gridLines.clear();
        slot = ConnectionSlot();
        slot.chainId = 5;
        slot.title = "Title";
        slot.location = row.location;
        slot.stopped = (row.flags & Stopped) != 0;
        slot.timedOut = (row.flags & TimedOut) != 0;
        slot.notText = (row.flags & NotText) != 0;
        slot.attachment = (row.flags & Attachment) != 0;
        slot.isHop = (row.flags & Hop) != 0;
        slot.neverEnded = (row.flags & NeverEnded) != 0;
        client = StubClient();
        // Rows with status 0 leave the client without a header, as a request that ended before any
        // reply was read.
        if (row.status != 0)
            reply(row.status, row.reason, row.contentType);
        // Broken is set after reply(), so the client still carries the 200 it read; the row must
        // turn that into status 0 and keep the broken-off reason.
        client.broken = (row.flags & Broken) != 0;

        exchange.appendRow(client, slot);
        ASSERT_EQ(data.rowCount(), 1);
        const ResultRow& made = data.rows[0];
        EXPECT_EQ(made.url, client.requestUrl);
        EXPECT_EQ(made.title, "Title");
        EXPECT_EQ(made.chainId, 5);
        EXPECT_EQ(made.status, row.rowStatus);
        EXPECT_EQ(made.reason, row.rowReason);
        EXPECT_EQ(made.redirectedTo, row.redirectedTo);
        // Every row here starts its redirect count at "0"; only updateRedirectChain changes it, as
        // the chain test below shows.
        EXPECT_EQ(made.redirects, "0");
        EXPECT_EQ(made.receivedHeader, joinReceivedHeader(client.header));
        EXPECT_TRUE(data.projectModified);
        EXPECT_EQ(screen.gridLines, row.visible ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        EXPECT_EQ(data.visibleRowCount, row.visible ? 1 : 0);
        EXPECT_EQ(data.pagesInSitemap, row.sitemapPage ? 1 : 0);
    }
}

TEST_F(HttpExchangeTest, StatusAndReasonFallBackToTheFirstHeaderLine)
{
    // Only the header is set, so status and reason come from its first line: the number after the
    // first word, 203, and the rest, "Odd Reply".
    client.header = {"ICY 203 Odd Reply"};
    exchange.appendRow(client, slot);
    EXPECT_EQ(data.rows[0].status, 203);
    EXPECT_EQ(data.rows[0].reason, "Odd Reply");
}

TEST_F(HttpExchangeTest, RowTagStampSeesTheRowBeforeItIsShown)
{
    // The stamp runs inside appendRow before the row reaches the grid, and whatever it writes into
    // the row is kept.
    exchange.setRowTagStamp([this](ResultRow& row) {
        EXPECT_TRUE(screen.gridLines.empty());
        row.priority = "0.5";
    });
    reply(200, "OK", "text/html");
    exchange.appendRow(client, slot);
    EXPECT_EQ(data.rows[0].priority, "0.5");
}

TEST_F(HttpExchangeTest, RedirectChainCountsHopsAndMarksALoopOnce)
{
    // The head row of chain 3, then three hops: b, the head's own URL again (a loop), c.
    slot.chainId = 3;
    // The head row of chain 3 is appended as a visible row first; every later row is a hop of the
    // same chain.
    client.requestUrl = "http://site.test/a";
    exchange.appendRow(client, slot);
    slot.isHop = true;
    const struct {
        const char* url;
        const char* redirects;
    } hops[] = {{"http://site.test/b", "1 "}, {"HTTP://SITE.TEST/A", "2  Loop"}, {"http://site.test/c", "3  Loop"}};
    for (const auto& hop : hops) {
        SCOPED_TRACE(hop.url);
        client.requestUrl = hop.url;
        exchange.appendRow(client, slot);
        // Each hop updates the head row: redirectedTo becomes the hop's URL and redirects counts
        // the hops. The second hop equals the head's URL ignoring case, so "Loop" is added, and
        // the third keeps that single mark.
        exchange.updateRedirectChain(client, slot);
        EXPECT_EQ(data.rows[0].redirectedTo, hop.url);
        EXPECT_EQ(data.rows[0].redirects, hop.redirects);
    }
    // Four rows are stored, but only the head row is shown.
    EXPECT_EQ(data.rowCount(), 4);
    EXPECT_EQ(data.visibleRowCount, 1);
}

} // namespace
