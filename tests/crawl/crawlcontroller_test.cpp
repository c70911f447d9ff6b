/*
 * Tests the crawl controller through the Crawl fixture. A fake factory returns scripted replies
 * per URL and records each request made, a fake screen records captions, panels, messages and
 * questions, and a clock is advanced by hand to drive the watchdog. A test starts a scan with
 * start, runScan or startPendingHandOff, pumps events until scanEnds or a spinUntil condition
 * holds, and then checks the rows in data(), the grid lines on the screen and the URLs requested.
 * Tests that leave requests open end with abortScan and drainEvents, so no client outlives the
 * test.
 */
#include "crawlfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

// A single 200 page. The captions are read right after start, before any event has run, and again
// once the scan has ended.
TEST_F(Crawl, SinglePageScanFinishesWithStatusTexts)
{
    factory.script(kSite, {FakeReply::page()});
    start(kSite);
    EXPECT_EQ(screen.startCaption, "Abort");
    EXPECT_FALSE(screen.idleEnabled);
    ASSERT_TRUE(scanEnds());

    ASSERT_EQ(data().rowCount(), 1);
    EXPECT_EQ(row(0).url, kSite);
    EXPECT_EQ(row(0).status, 200);
    EXPECT_EQ(row(0).reason, "OK");
    EXPECT_EQ(row(0).contentType, "text/html");
    // "Original URL" and "0" are what the redirect columns hold for a reply that was not
    // redirected.
    EXPECT_EQ(row(0).redirectedTo, "Original URL");
    EXPECT_EQ(row(0).redirects, "0");
    EXPECT_EQ(row(0).receivedHeader, "HTTP/1.1 200 OK\r\nContent-Type: text/html");
    EXPECT_EQ(screen.gridLines, std::vector<int32_t>{0});
    EXPECT_TRUE(data().projectModified);
    EXPECT_EQ(count("Tarnwick has finished!"), 1);
    EXPECT_EQ(screen.startCaption, "Start");
    EXPECT_TRUE(screen.idleEnabled);
    EXPECT_EQ(screen.panels[kQueuePanel], "URLs in queue: 0");
    EXPECT_EQ(screen.panels[kProgressPanel], "Finished URLs: 1  Pages in sitemap:1");
    EXPECT_EQ(screen.panels[kStatusPanel], "Status: Completed");
    // The panel shows the fixture's defaults, including the 10 streams that
    // EveryFreeSlotTakesAnEntry relies on.
    EXPECT_EQ(screen.panels[kSettingsPanel],
              "Using 10 streams; HTTP version: 1.1; Timeout: 30sec; User Agent: Tarnwick v1.3; ");
    ASSERT_EQ(factory.made.size(), 1u);
}

// Each case gives the typed text, what the field holds afterwards, an error message (or nullptr
// when the scan starts) and the URL requested. White space is trimmed back into the field, inner
// spaces are encoded only in the request, user info and fragment are left out of the request, and
// an upper-case scheme is refused.
TEST_F(Crawl, StartUrlValidation)
{
    const char* const notValid = "Url is not valid! It must begin with http or https";
    struct Case {
        const char* typed;
        const char* fieldAfter;
        const char* message; // nullptr: the scan starts
        const char* requested;
    } const cases[] = {
        {"", "", notValid, nullptr},
        {"site.test/page", "site.test/page", notValid, nullptr},
        {"HTTP://site.test/", "HTTP://site.test/", notValid, nullptr},
        {"  http://site.test/a b c.html \t", "http://site.test/a b c.html", nullptr, "http://site.test/a%20b%20c.html"},
        {"http://user:pw@site.test/x.html#frag", "http://user:pw@site.test/x.html#frag", nullptr,
         "http://site.test/x.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Screen, requests and controller are made fresh, so each case sees only its own messages
        // and requests.
        screen = FakeScreen();
        factory.made.clear();
        make();
        start(c.typed);
        EXPECT_EQ(screen.startUrl, c.fieldAfter);
        if (c.message) {
            EXPECT_EQ(screen.messages, std::vector<std::string>{c.message});
            EXPECT_FALSE(controller->scanning());
            EXPECT_TRUE(factory.made.empty());
        } else {
            ASSERT_EQ(factory.made.size(), 1u);
            EXPECT_EQ(factory.made[0].url, c.requested);
            ASSERT_TRUE(scanEnds());
        }
    }
}

TEST_F(Crawl, EmptyHostIsAnErrorForTheGlobalHandler)
{
    screen.startUrl = "http://";
    try {
        controller->startOrAbortScan();
        FAIL() << "expected an error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Host field is empty");
    }
    EXPECT_FALSE(controller->scanning());
    EXPECT_TRUE(factory.made.empty());
    EXPECT_TRUE(data().queue.empty());
}

// startHost has no port, while startPrefix keeps scheme, port and the folder up to the last slash,
// without the file or query.
TEST_F(Crawl, StartPrefixKeepsThePort)
{
    start("http://site.test:8080/docs/page.html?x=1");
    EXPECT_EQ(data().startHost, "site.test");
    EXPECT_EQ(data().startPrefix, "http://site.test:8080/docs/");
    ASSERT_EQ(factory.made.size(), 1u);
    EXPECT_EQ(factory.made[0].url, "http://site.test:8080/docs/page.html?x=1");
    ASSERT_TRUE(scanEnds());
}

// A redirect scan leaves 3 unsaved rows. Answering yes saves once and does not start; answering no
// starts at once and replaces the old rows.
TEST_F(Crawl, UnsavedProjectPrompt)
{
    factory.script(kSite, {FakeReply::redirect("http://site.test/b")});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    ASSERT_EQ(data().rowCount(), 3);
    ASSERT_TRUE(data().projectModified);

    screen.answerYes = true;
    start("http://site.test/other");
    EXPECT_EQ(screen.questions, std::vector<std::string>{"Current project has not been saved. Save now?"});
    EXPECT_EQ(screen.saves, 1);
    EXPECT_FALSE(controller->scanning());
    EXPECT_EQ(data().rowCount(), 3);

    screen.answerYes = false;
    start("http://site.test/other");
    EXPECT_TRUE(controller->scanning());
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(data().rowCount(), 1) << "the old rows are gone";
    EXPECT_EQ(data().visibleRowCount, 1);
    EXPECT_EQ(screen.gridLines, std::vector<int32_t>{0});
    EXPECT_EQ(row(0).url, "http://site.test/other");
}

// Silent replies keep every started request open. With 10 connections, 10 of the 12 URLs are
// requested and 2 stay queued.
TEST_F(Crawl, EveryFreeSlotTakesAnEntry)
{
    // Twelve URLs on ten connections: ten start at once, two wait for a free slot.
    for (int i = 0; i < 12; ++i) {
        const std::string url = "http://site.test/p" + std::to_string(i);
        factory.script(url, {FakeReply::silent()});
        data().queue.add(url);
    }
    controller->runScan();
    EXPECT_EQ(factory.made.size(), 10u);
    EXPECT_EQ(data().queue.size(), 2u);
    controller->abortScan();
    drainEvents();
}

// With two connections, /stalls holds one slot for good. The URL found on /links must still start
// on the slot /links frees.
TEST_F(Crawl, AFoundUrlStartsWhileEveryOtherSlotStalls)
{
    make(/*connections=*/2);
    factory.script(kSite, {FakeReply::page(R"(<a href="/stalls">s</a><a href="/links">l</a>)")});
    factory.script("http://site.test/stalls", {FakeReply::stalledBody()});
    factory.script("http://site.test/links", {FakeReply::page(R"(<a href="/found">f</a>)")});
    start(kSite);
    ASSERT_TRUE(spinUntil([this] {
        const std::vector<std::string> urls = factory.urls();
        return std::count(urls.begin(), urls.end(), "http://site.test/found") == 1;
    }));
    drainEvents();
    EXPECT_EQ(data().rowCount(), 3) << "the page, the linking page and the found URL";
    EXPECT_EQ(data().activeSlotCount(), 1) << "only the stalled request is left";
    controller->abortScan();
    drainEvents();
}

TEST_F(Crawl, HandOffListScanFetchesEveryUrlOnce)
{
    const std::vector<std::string> listed{"http://a.test/", "http://b.test/", "http://c.test/"};
    for (const auto& url : listed)
        data().queue.add(url);
    data().queue.add("HTTP://A.TEST/");
    data().handOffPending = true;
    controller->startPendingHandOff();
    ASSERT_TRUE(scanEnds());
    std::vector<std::string> fetched = factory.urls();
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched, listed);
    EXPECT_EQ(data().visibleRowCount, 3);
    EXPECT_EQ(count("Tarnwick has finished!"), 1);
}

TEST_F(Crawl, RedirectFromTheStartPage)
{
    factory.script(kSite, {FakeReply::redirect("http://site.test/target")});
    start(kSite);
    ASSERT_TRUE(scanEnds());

    EXPECT_EQ(data().rowCount(), 3) << "start row, hop row and the target's own row";
    EXPECT_EQ(data().visibleRowCount, 2);
    EXPECT_EQ(visibleUrls(), (std::vector<std::string>{kSite, "http://site.test/target"}));
    const ResultRow& head = row(screen.gridLines[0]);
    EXPECT_EQ(head.status, 301);
    EXPECT_EQ(head.redirectedTo, "http://site.test/target");
    EXPECT_EQ(head.redirects, "1 ");
    EXPECT_EQ(data().pagesInSitemap, 1);
}

TEST_F(Crawl, RelativeLocationIsResolvedAgainstTheRequest)
{
    factory.script("http://site.test:8080/dir/a", {FakeReply::redirect("b")});
    start("http://site.test:8080/dir/a");
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(visibleUrls(), (std::vector<std::string>{"http://site.test:8080/dir/a", "http://site.test:8080/dir/b"}));
    EXPECT_EQ(row(screen.gridLines[0]).redirectedTo, "http://site.test:8080/dir/b");
}

// Each case runs twice, with hop replies shared and not. The requests may differ, but the rows,
// reduced to these fields, must match as multisets, so only their order may differ. In the first
// case the hop to t joins t's request in flight, giving kSite, t when shared against kSite, t, t
// on its own.
TEST_F(Crawl, AHopTakesTheReplyOfATargetFetchedAnyway)
{
    // Each case with the shared replies on and off: the rows are the same, only the second
    // request for the target is spared.
    struct Case {
        const char* name;
        int connections;
        std::map<std::string, FakeReply> site;
        std::vector<std::string> sharedRequests;
        std::vector<std::string> ownRequests;
    };
    const std::string t = "http://site.test/t";
    const std::string r = "http://site.test/r";
    const std::string c = "http://other.test/c";
    const std::vector<Case> cases{
        {"the target is in flight when the hop is dispatched",
         10,
         {{kSite, FakeReply::redirect(t)}, {t, FakeReply::page("<title>T</title>")}},
         {kSite, t},
         {kSite, t, t}},
        {"the target's reply is finished when the hop is dispatched",
         1,
         {{kSite, FakeReply::page(R"(<a href="/r">r</a><a href="/t">t</a>)")},
          {r, FakeReply::redirect(t)},
          {t, FakeReply::page("<title>T</title>")}},
         {kSite, r, t},
         {kSite, r, t, t}},
        {"the target redirects on: both chains go on, and their hops share one reply too",
         10,
         {{kSite, FakeReply::redirect(t)}, {t, FakeReply::redirect(c)}, {c, FakeReply::page("<title>C</title>")}},
         {kSite, t, c},
         {kSite, t, t, c, c}},
        {"a finished target that redirects is fetched again, since its row shows its last hop",
         1,
         {{kSite, FakeReply::page(R"(<a href="/r">r</a><a href="/t">t</a>)")},
          {r, FakeReply::redirect(t)},
          {t, FakeReply::redirect(c)}},
         {kSite, r, t, c, t, c},
         {kSite, r, t, c, t, c}},
    };
    for (const Case& k : cases) {
        std::map<bool, std::multiset<std::string>> rowsBySharing;
        for (const bool shared : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (shared ? ", shared" : ", own requests"));
            // A fresh factory, so urls() lists only this run's requests.
            factory = FakeFactory();
            for (const auto& [url, reply] : k.site)
                factory.script(url, {reply});
            make(k.connections);
            controller->setHopRepliesShared(shared);
            start(kSite);
            ASSERT_TRUE(scanEnds());
            EXPECT_EQ(factory.urls(), shared ? k.sharedRequests : k.ownRequests);
            for (int32_t i = 0; i < data().rowCount(); ++i) {
                const ResultRow& x = row(i);
                rowsBySharing[shared].insert(x.url + "|" + std::to_string(x.status) + "|" + x.title + "|"
                                             + x.redirectedTo + "|" + x.redirects + "|" + x.receivedHeader);
            }
        }
        EXPECT_EQ(rowsBySharing[true], rowsBySharing[false]) << k.name;
    }
}

TEST_F(Crawl, AHopThatJoinedAnAbortedRequestSendsItsOwn)
{
    // abort-and-continue cuts the target short: the hop that waited for its reply goes back into
    // the queue rather than make a row of the cut reply, and the chain still counts one hop.
    const std::string t = "http://site.test/t";
    factory.script(kSite, {FakeReply::redirect(t)});
    // t's first request stalls and its next one gets the page, so the hop sent again after the cut
    // receives the page.
    factory.script(t, {FakeReply::stalledBody(), FakeReply::page("<title>T</title>")});
    start(kSite);
    ASSERT_TRUE(spinUntil([this] { return factory.made.size() == 2; }));
    drainEvents();
    controller->abortAndContinue();
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(factory.urls(), (std::vector<std::string>{kSite, t, t}));
    ASSERT_EQ(data().rowCount(), 3);
    // The chain from the start page still counts one hop, and both rows of t carry the page's
    // title.
    EXPECT_EQ(row(0).redirects, "1 ");
    for (int32_t i = 1; i < 3; ++i) {
        EXPECT_EQ(row(i).url, t);
        EXPECT_EQ(row(i).title, "T");
    }
}

// With a limit of 1, other.test/c is never requested. The row of other.test/b still shows where it
// pointed.
TEST_F(Crawl, RedirectLimitEndsTheChain)
{
    // Targets on another host are fetched only as hops, never as ordinary URLs.
    settings.maxRedirections = 1;
    factory.script(kSite, {FakeReply::redirect("http://other.test/b")});
    factory.script("http://other.test/b", {FakeReply::redirect("http://other.test/c")});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(factory.urls(), (std::vector<std::string>{kSite, "http://other.test/b"}));
    EXPECT_EQ(data().rowCount(), 2);
    EXPECT_EQ(row(0).redirectedTo, "http://other.test/b");
    EXPECT_EQ(row(0).redirects, "1 ");
    EXPECT_EQ(row(1).url, "http://other.test/b");
    EXPECT_EQ(row(1).redirectedTo, "http://other.test/c");
}

// With a limit of 4 hops, five requests alternate between the two URLs. The head row reads "4
// Loop", with two spaces, and only that row is visible.
TEST_F(Crawl, RedirectLoopIsMarkedAndFollowedToTheLimit)
{
    settings.maxRedirections = 4;
    factory.script(kSite, {FakeReply::redirect("http://other.test/b")});
    factory.script("http://other.test/b", {FakeReply::redirect(kSite)});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(factory.urls(),
              (std::vector<std::string>{kSite, "http://other.test/b", kSite, "http://other.test/b", kSite}));
    EXPECT_EQ(data().rowCount(), 5);
    EXPECT_EQ(data().visibleRowCount, 1);
    EXPECT_EQ(row(0).redirects, "4  Loop");
    EXPECT_EQ(row(0).redirectedTo, kSite);
}

// Waits until a.test has its row and both silent requests hold slots. The abort must free the
// slots at once; after events drain, late completions add no row, leave requestSerial unchanged
// and show no second message.
TEST_F(Crawl, AbortLeavesNoRowsAndIgnoresLateCompletions)
{
    data().queue.add("http://a.test/");
    controller->runScan();
    // Queued after the shuffle, so that the completion of a.test starts them.
    for (const char* url : {"http://c.test/", "http://d.test/"}) {
        factory.script(url, {FakeReply::silent()});
        data().queue.add(url);
    }
    ASSERT_TRUE(spinUntil([this] { return data().rowCount() == 1 && data().activeSlotCount() == 2; }));
    const int32_t serial = data().requestSerial;
    const int32_t rows = data().rowCount();

    controller->startOrAbortScan();
    EXPECT_EQ(screen.messages, std::vector<std::string>{"Tarnwick has aborted scan!"});
    EXPECT_EQ(screen.startCaption, "Start");
    EXPECT_TRUE(screen.idleEnabled);
    EXPECT_EQ(screen.panels[kStatusPanel], "Status: Aborted by user");
    EXPECT_EQ(data().activeSlotCount(), 0);
    drainEvents();
    EXPECT_EQ(data().rowCount(), rows) << "requests in flight leave no rows";
    EXPECT_EQ(data().requestSerial, serial);
    EXPECT_EQ(screen.messages.size(), 1u);

    // A new scan right away is not disturbed by the old clients.
    screen.messages.clear();
    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(data().rowCount(), 1);
    EXPECT_EQ(screen.messages, std::vector<std::string>{"Tarnwick has finished!"});
}

// While closing, the abort shows no message.
TEST_F(Crawl, AbortWhileClosingShowsNoMessage)
{
    factory.script(kSite, {FakeReply::silent()});
    start(kSite);
    data().closing = true;
    controller->abortScan();
    EXPECT_TRUE(screen.messages.empty());
    drainEvents();
}

// Each stall is tried with a 2 second limit. At 1999 ms there is still no row and the slot is
// busy; at 2000 ms the time-out row appears, so the limit is reached at exactly timeoutSeconds *
// 1000.
TEST_F(Crawl, WatchdogTimesOutAReplyThatStallsAtAnyStage)
{
    const struct {
        const char* name;
        FakeReply reply;
    } cases[] = {
        {"nothing after the connection", FakeReply::silent()},
        {"the header, then nothing", FakeReply::stalledBody()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        settings.timeoutSeconds = 2;
        factory.script(kSite, {c.reply});
        controller->setTimerIntervals(5, kTimerNeverFiresMs);
        start(kSite);
        drainEvents();
        const int64_t timeoutMs = settings.timeoutSeconds * 1000;
        clock += timeoutMs - 1;
        drainEvents();
        EXPECT_EQ(data().rowCount(), 0);
        EXPECT_EQ(data().activeSlotCount(), 1);

        clock += 1;
        ASSERT_TRUE(scanEnds());
        ASSERT_EQ(data().rowCount(), 1);
        // Even when a header arrived before the stall, the row shows status 0 and the page is not
        // counted in the sitemap.
        EXPECT_EQ(row(0).status, 0) << "a status line that came is no success";
        EXPECT_EQ(row(0).reason, "Connection TimeOut (set in Options)");
        EXPECT_EQ(data().pagesInSitemap, 0);
    }
}

// Five minutes pass against a one-second limit with a watchdog tick after each minute, yet the
// trickling reply keeps its slot and makes no row.
TEST_F(Crawl, WatchdogSparesAReplyThatKeepsSending)
{
    settings.timeoutSeconds = 1;
    factory.script(kSite, {FakeReply::trickling()});
    start(kSite);
    drainEvents();
    for (int tick = 0; tick < 5; ++tick) {
        clock += 60'000;
        controller->onWatchdogTick();
    }
    drainEvents();
    EXPECT_EQ(data().activeSlotCount(), 1);
    EXPECT_EQ(data().rowCount(), 0);
    controller->abortScan();
    drainEvents();
}

// With one connection, after the time-out tick the slot stays busy, so fillFreeSlots must not
// request b.test until a.test's time-out row is made.
TEST_F(Crawl, TimedOutSlotStaysBusyUntilItsCompletion)
{
    // One connection: a second URL must not take the slot before the time-out row is made.
    make(/*connections=*/1);
    settings.timeoutSeconds = 1;
    factory.script("http://a.test/", {FakeReply::silent()});
    data().queue.add("http://a.test/");
    controller->runScan();
    data().queue.add("http://b.test/");
    drainEvents();
    clock += settings.timeoutSeconds * 1000;
    controller->onWatchdogTick();
    EXPECT_EQ(data().activeSlotCount(), 1);
    controller->fillFreeSlots();
    EXPECT_EQ(factory.made.size(), 1u);
    ASSERT_TRUE(scanEnds());
    ASSERT_EQ(data().rowCount(), 2);
    const ResultRow& timedOut = row(0).url == "http://a.test/" ? row(0) : row(1);
    EXPECT_EQ(timedOut.reason, "Connection TimeOut (set in Options)");
}

// The first reply stalls. Abort-and-continue sends the URL again, and the single row comes from
// the second reply, a zip typed 200.
TEST_F(Crawl, AbortAndContinueRequeuesAndKeepsOneRow)
{
    const std::string slow = "http://site.test/big";
    factory.script(slow, {FakeReply::stalledBody(), FakeReply::typed("application/zip")});
    data().queue.add(slow);
    controller->runScan();
    drainEvents();
    controller->abortAndContinue();
    EXPECT_EQ(data().activeSlotCount(), 1) << "the stopped slot stays busy until its completion";
    ASSERT_TRUE(scanEnds());

    const std::vector<std::string> urls = factory.urls();
    EXPECT_EQ(std::count(urls.begin(), urls.end(), slow), 2);
    ASSERT_EQ(data().rowCount(), 1);
    const ResultRow& big = row(0);
    EXPECT_EQ(big.url, slow);
    EXPECT_EQ(big.contentType, "application/zip");
    EXPECT_EQ(big.status, 200);
    EXPECT_EQ(count("Tarnwick has finished!"), 1);
}

// The first abort-and-continue queues the URL again. The second gives up on it with a status 0
// "reply never ended" row, and no third request is made.
TEST_F(Crawl, AbortAndContinueGivesUpOnASecondTryThatNeverEnds)
{
    factory.script(kSite, {FakeReply::trickling()});
    start(kSite);
    drainEvents();
    controller->abortAndContinue();
    ASSERT_TRUE(spinUntil([this] { return factory.made.size() == 2; })) << "the first stop re-queues";
    drainEvents();
    EXPECT_EQ(data().rowCount(), 0);

    controller->abortAndContinue();
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(factory.made.size(), 2u) << "no third try";
    ASSERT_EQ(data().rowCount(), 1);
    EXPECT_EQ(row(0).status, 0);
    EXPECT_EQ(row(0).reason, "Connection TimeOut (reply never ended)");
    EXPECT_EQ(data().pagesInSitemap, 0);
    EXPECT_EQ(count("Tarnwick has finished!"), 1);
}

// Stopping the hop target makes a row for it with an empty reason and no new request, and the
// chain still counts one hop.
TEST_F(Crawl, AbortAndContinueOnAHopMakesAHopRow)
{
    factory.script(kSite, {FakeReply::redirect("http://other.test/slow")});
    factory.script("http://other.test/slow", {FakeReply::stalledBody()});
    start(kSite);
    ASSERT_TRUE(spinUntil([this] { return factory.made.size() == 2; }));
    drainEvents();
    controller->abortAndContinue();
    ASSERT_TRUE(scanEnds());
    ASSERT_EQ(data().rowCount(), 2);
    EXPECT_EQ(row(1).url, "http://other.test/slow");
    EXPECT_EQ(row(1).reason, "");
    EXPECT_EQ(row(0).redirects, "1 ");
    EXPECT_EQ(factory.made.size(), 2u);
}

// The screen's message hook adds a URL and pumps events during the finish message. The late
// request completes and reaches the end of the scan again, yet the message must appear only once.
TEST_F(Crawl, FinishMessageIsShownOnceWhenACompletionArrivesDuringIt)
{
    bool reentered = false;
    screen.onMessage = [&](const std::string& text) {
        if (text != "Tarnwick has finished!" || reentered)
            return;
        reentered = true;
        // While the modal message runs the event loop, another request completes and reaches
        // the end of the scan again.
        data().queue.add("http://site.test/late");
        controller->fillFreeSlots();
        spinUntil([this] { return data().activeSlotCount() == 0; });
    };
    start(kSite);
    ASSERT_TRUE(scanEnds());
    drainEvents();
    EXPECT_TRUE(reentered);
    EXPECT_EQ(data().rowCount(), 2);
    EXPECT_EQ(count("Tarnwick has finished!"), 1);
}

TEST_F(Crawl, NonTextAndAttachmentRepliesAreCutAfterTheHeader)
{
    FakeReply attachment = FakeReply::page("<a href=/x>x</a>");
    attachment.header.push_back("Content-Disposition: attachment; filename=a.html");
    FakeReply image = FakeReply::typed("image/png");
    FakeReply untyped = FakeReply::page("", 200, "OK");
    // Dropping the last header line and the content type leaves a reply with no type at all.
    untyped.header.pop_back();
    untyped.contentType.clear();
    factory.script("http://a.test/", {attachment});
    factory.script("http://b.test/", {image});
    factory.script("http://c.test/", {untyped});
    for (const char* url : {"http://a.test/", "http://b.test/", "http://c.test/"})
        data().queue.add(url);
    controller->runScan();
    ASSERT_TRUE(scanEnds());
    ASSERT_EQ(data().rowCount(), 3);
    std::map<std::string, const ResultRow*> byUrl;
    for (int32_t i = 0; i < 3; ++i)
        byUrl[row(i).url] = &row(i);
    EXPECT_EQ(byUrl["http://a.test/"]->status, kFileTransferStatus);
    EXPECT_EQ(byUrl["http://a.test/"]->reason, "File Transfer");
    EXPECT_EQ(screen.caption, "");
    EXPECT_EQ(byUrl["http://b.test/"]->status, 200);
    EXPECT_EQ(byUrl["http://b.test/"]->reason, "OK");
    EXPECT_EQ(byUrl["http://b.test/"]->contentType, "image/png");
    EXPECT_EQ(byUrl["http://b.test/"]->redirectedTo, "Original URL");
    EXPECT_EQ(byUrl["http://c.test/"]->reason, "OK");
    EXPECT_EQ(data().pagesInSitemap, 0);
    // Each of the three requests is aborted exactly once, right after its header.
    for (const auto& made : factory.made)
        EXPECT_EQ(*made.aborts, 1) << made.url;
}

// The reply reports status 0 and no reason, so the row takes 203 and "Odd Reply" from the received
// status line.
TEST_F(Crawl, StatusAndReasonFallBackToTheReceivedHeader)
{
    FakeReply odd = FakeReply::page("", 0, "");
    odd.header[0] = "ICY 203 Odd Reply";
    factory.script(kSite, {odd});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(row(0).status, 203);
    EXPECT_EQ(row(0).reason, "Odd Reply");
}

TEST_F(Crawl, DiagnosticsListActiveUrlsAndStates)
{
    screen.diagnostics = true;
    factory.script(kSite, {FakeReply::silent()});
    start(kSite);
    drainEvents();
    controller->status().listActiveUrls();
    // The state name is padded before the URL of the one open request.
    EXPECT_EQ(screen.activeUrls, std::vector<std::string>{"WaitingHeader   http://site.test/"});
    // One line per client state, in the order of HttpState; slots without a client count as Ready.
    ASSERT_EQ(screen.histogram.size(), static_cast<size_t>(kHttpStateCount));
    // The fixture's kSlotCount slots minus the one busy with the silent request count as Ready.
    EXPECT_EQ(screen.histogram[static_cast<size_t>(HttpState::Ready)], "Ready  " + std::to_string(kSlotCount - 1));
    EXPECT_EQ(screen.histogram[static_cast<size_t>(HttpState::WaitingHeader)], "WaitingHeader  1");
    controller->abortScan();
    drainEvents();
}
