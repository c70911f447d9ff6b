// The controller over the real libcurl client against the loopback test server.
#include "crawl/crawlcontroller.h"
#include "crawl/curlclient.h"
#include "tests/support/testwebserver.h"

#include "fakecrawl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

// Fixture that crawls over real HTTP. The first timer interval is 50 ms, so that timer fires by
// itself and the scan moves on without a test ticking it. The second interval is set out of reach;
// the misbehaving-replies test sets it as its abort-and-continue interval.
class NetworkCrawl : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = std::make_unique<CrawlController>(screen, factory, settings);
        controller->setTimerIntervals(50, 1'000'000);
    }

    void start(const std::string& url)
    {
        screen.startUrl = url;
        controller->startOrAbortScan();
    }
    // Spins the event loop until the controller stops scanning. It returns false if the scan still
    // runs after timeoutMs. The 15 s default leaves room for the one-second time-outs the tests
    // set.
    bool scanEnds(int timeoutMs = 15000)
    {
        return spinUntil([this] { return !controller->scanning(); }, timeoutMs);
    }

    // Searches every row, hidden ones included, such as the hop row a redirect adds. It returns
    // the first row whose URL matches exactly, or nullptr if none does.
    const ResultRow* rowOf(const std::string& url)
    {
        const RowTable& rows = controller->data().rows;
        for (int32_t i = 0; i < rows.rowCount(); ++i) {
            if (rows[i].url == url)
                return &rows[i];
        }
        return nullptr;
    }

    // Declared first, so it is destroyed last, after the controller and the factory that runs its
    // clients.
    TestWebServer server;
    FakeScreen screen;
    ProjectSettings settings;
    CurlClientFactory factory; // outlives the controller and its clients
    std::unique_ptr<CrawlController> controller;
};

} // namespace

// The home page links to two pages, an image, a redirect, a 404 and an off-site URL. a.html links
// back to / and to /b.html, and b.html#x differs only by its fragment. The duplicates must
// collapse to one row each, and the off-site link must get no row.
TEST_F(NetworkCrawl, CrawlsASmallSite)
{
    server.setPage("/", R"(<html><head><title>Home &amp; more</title></head><body>
        <a href="/a.html">a</a> <a href="b.html#x">b</a> <a href="/logo.png">logo</a>
        <a href="/old">old</a> <a href="/missing">missing</a>
        <a href="http://elsewhere.test/">out</a></body></html>)");
    server.setPage("/a.html", R"(<title>A</title><a href="/">home</a><a href="/b.html">b</a>)");
    server.setPage("/b.html", "<title>B</title>");
    // 200000 bytes in 4096-byte chunks, 10 ms apart, is 49 chunks, about half a second. That gives
    // the client time to close the connection once it has the header.
    TestReply image{TestWebServer::response(200, "OK", {"Content-Type: image/png"}, std::string(200000, 'x'))};
    image.chunkSize = 4096;
    image.chunkDelayMs = 10;
    server.setReply("/logo.png", image);
    server.setRedirect("/old", "/a.html");
    start(server.url("/"));
    ASSERT_TRUE(scanEnds());

    const CrawlData& data = controller->data();
    // The six visible rows are /, a.html, b.html, logo.png, old and missing; the seventh row is
    // the hidden redirect hop.
    EXPECT_EQ(data.visibleRowCount, 6);
    EXPECT_EQ(data.rowCount(), 7) << "one hop row for the redirect";
    ASSERT_NE(rowOf(server.url("/")), nullptr);
    EXPECT_EQ(rowOf(server.url("/"))->title, "Home & more");
    EXPECT_EQ(rowOf(server.url("/a.html"))->title, "A");
    EXPECT_EQ(rowOf(server.url("/logo.png"))->status, 200);
    EXPECT_EQ(rowOf(server.url("/logo.png"))->contentType, "image/png");
    EXPECT_EQ(rowOf(server.url("/old"))->status, 301);
    EXPECT_EQ(rowOf(server.url("/old"))->redirectedTo, server.url("/a.html"));
    EXPECT_EQ(rowOf(server.url("/old"))->redirects, "1 ");
    EXPECT_EQ(rowOf(server.url("/missing"))->status, 404);
    // The three HTML pages that answered 200: /, a.html and b.html. The image, the 301 and the 404
    // do not count.
    EXPECT_EQ(data.pagesInSitemap, 3);
    EXPECT_EQ(std::count(screen.messages.begin(), screen.messages.end(), "Tarnwick has finished!"), 1);

    // The image was cut off after its header.
    ASSERT_TRUE(server.waitForFinished(server.requestCount(), 5000));
    // Fewer bytes sent than meant to be sent shows that the client closed the image reply early.
    for (const TestRequestRecord& record : server.requests()) {
        if (record.target == "/logo.png") {
            EXPECT_LT(record.bytesSent, record.bytesToSend);
        }
    }
}

// The server holds its reply for 30 s against a one-second time-out. The scan must still end, with
// one row that has status 0 and the options time-out reason.
TEST_F(NetworkCrawl, SilentServerTimesOut)
{
    settings.timeoutSeconds = 1;
    TestReply silent;
    silent.delayMs = 30000;
    server.setReply("/", silent);
    start(server.url("/"));
    ASSERT_TRUE(scanEnds());
    ASSERT_EQ(controller->data().rowCount(), 1);
    const ResultRow& row = controller->data().rows[0];
    EXPECT_EQ(row.status, 0);
    EXPECT_EQ(row.reason, "Connection TimeOut (set in Options)");
}

TEST_F(NetworkCrawl, AbortWithRequestsInFlightLeavesNoRows)
{
    TestReply silent;
    silent.delayMs = 30000;
    server.setReply("/", silent);
    start(server.url("/"));
    // Waits until the server holds the request, so the abort meets a request in flight and not one
    // still being sent.
    ASSERT_TRUE(spinUntil([this] { return server.requestCount() == 1; }));
    controller->startOrAbortScan();
    EXPECT_EQ(screen.messages, std::vector<std::string>{"Tarnwick has aborted scan!"});
    // The aborted client reports later from the event loop. Draining those events shows that the
    // report adds no row after the abort.
    drainEvents();
    EXPECT_EQ(controller->data().rowCount(), 0);

    // The next scan runs normally.
    server.setPage("/next", "<title>Next</title>");
    start(server.url("/next"));
    ASSERT_TRUE(scanEnds());
    ASSERT_EQ(controller->data().rowCount(), 1);
    EXPECT_EQ(controller->data().rows[0].title, "Next");
}

// Each case's page links to /from-<name>. The last two checks prove that only a reply read in full
// has its links followed.
TEST_F(NetworkCrawl, MisbehavingRepliesEndWithRowsThatTellWhatHappened)
{
    // Every page of this site misbehaves but one; the crawl still ends by itself, with one row
    // per URL, within the time-out plus two "abort and continue" intervals.
    settings.timeoutSeconds = 1;
    constexpr int kAbortAndContinueMs = 2000;
    // With a one-second time-out, the bound checked below is 1 + 2 × 2 + 3 = 8 s.
    controller->setTimerIntervals(50, kAbortAndContinueMs);
    const std::string html = "Content-Type: text/html\r\n";
    const auto link = [](const std::string& name) { return "<a href=\"/from-" + name + "\">x</a>"; };
    // An event stream: the header at once, then a little more body every tenth of a second.
    const std::string streamHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n";
    // The first chunk is exactly the 52-byte header. The 100000 body bytes then follow 52 at a
    // time every 100 ms, about 192 s in all. So the reply never ends within the test, yet it is
    // never silent.
    TestReply trickle{streamHeader + std::string(100000, 'x')};
    trickle.chunkSize = streamHeader.size();
    trickle.chunkDelayMs = 100;

    // A reason ending in "(" is checked only as a prefix, because the cause after it varies.
    const struct {
        std::string name;
        TestReply reply;
        int status;
        std::string reason; // the reason, or how it begins
    } cases[] = {
        {"good", {TestWebServer::response(200, "OK", {"Content-Type: text/html"}, link("good"))}, 200, "OK"},
        {"stall-after-status", {"HTTP/1.1 200 OK\r\n", 0, 0, 0, true}, 0, "Connection TimeOut (set in Options)"},
        {"stall-in-body",
         {"HTTP/1.1 200 OK\r\n" + html + "Content-Length: 500\r\n\r\n" + link("stall-in-body"), 0, 0, 0, true},
         0,
         "Connection TimeOut (set in Options)"},
        {"event-stream", trickle, 0, "Connection TimeOut (reply never ended)"},
        {"short-body",
         {"HTTP/1.1 200 OK\r\n" + html + "Content-Length: 500\r\n\r\n" + link("short-body")},
         0,
         "HTTP reply broken off ("},
        {"bad-chunk",
         {"HTTP/1.1 200 OK\r\n" + html + "Transfer-Encoding: chunked\r\n\r\n5\r\n<a hr\r\nzz\r\n"},
         0,
         "HTTP reply broken off ("},
        {"nul-in-header",
         {"HTTP/1.1 200 OK\r\n" + html + std::string("X-A: a\0b\r\n\r\n", 12) + link("nul-in-header")},
         0,
         "HTTP reply broken off ("},
        {"header-never-ends", {"HTTP/1.1 200 OK\r\n" + html}, 0, "HTTP reply broken off (header never ended)"},
    };
    std::string home;
    for (const auto& c : cases) {
        server.setReply("/" + c.name, c.reply);
        home += "<a href=\"/" + c.name + "\">" + c.name + "</a>";
    }
    // The home page links to every case, so one scan fetches all of them at once.
    server.setPage("/", home);

    const auto started = std::chrono::steady_clock::now();
    start(server.url("/"));
    ASSERT_TRUE(scanEnds(30000));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Bounds the time-out plus two abort-and-continue intervals plus three seconds of slack. A
    // stuck reply would push the scan past that.
    EXPECT_LT(seconds, settings.timeoutSeconds + 2 * kAbortAndContinueMs / 1000.0 + 3);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ResultRow* row = rowOf(server.url("/" + c.name));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->status, c.status);
        EXPECT_TRUE(row->reason.view().starts_with(c.reason)) << row->reason;
        const bool linkRead = rowOf(server.url("/from-" + c.name)) != nullptr;
        EXPECT_EQ(linkRead, c.status == 200) << "only a whole page is read for links";
    }
    // Eight cases plus home and /from-good make ten rows.
    EXPECT_EQ(controller->data().rowCount(), static_cast<int32_t>(std::size(cases)) + 2) << "home, from-good";
    // Only the home page and the good page are whole HTML pages.
    EXPECT_EQ(controller->data().pagesInSitemap, 2);
}
