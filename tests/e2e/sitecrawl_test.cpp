// Whole-site crawls with the real client against the loopback test server: what is found,
// what is left out, and how titles come out.
#include "cli/headlessscreen.h"
#include "crawl/crawlcontroller.h"
#include "crawl/curlclient.h"
#include "crawl/pagereader.h"
#include "tests/support/testwebserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class SiteCrawl : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = std::make_unique<CrawlController>(screen, factory, settings);
        // The controller is built from the fixture's screen, factory and settings; tests change
        // settings in their bodies, after this point and before crawl().
        controller->setTimerIntervals(100, 10'000'000);
    }

    // Starts a scan and pumps the Qt event loop in 20 ms slices until the controller reports it
    // has stopped or timeoutMs has passed. It returns false only when the scan is still running at
    // the deadline, so callers ASSERT on it before reading any row. Because startOrAbortScan
    // toggles, a second call on a scan that is still running would abort it instead of starting
    // it.
    bool crawl(const std::string& startUrl, int timeoutMs = 30000)
    {
        screen.setStartUrl(startUrl);
        controller->startOrAbortScan();
        QElapsedTimer clock;
        clock.start();
        // The crawl advances only while events are processed here, so the loop must keep spinning
        // rather than sleep.
        while (controller->scanning() && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !controller->scanning();
    }

    // URL -> how many visible rows carry it.
    std::map<std::string, int> visibleUrls() const
    {
        std::map<std::string, int> urls;
        for (int32_t row : screen.lines())
            ++urls[controller->data().rows[row].url];
        return urls;
    }

    // Returns the first visible row whose URL matches exactly. When no row matches, it records a
    // non-fatal failure and returns a static default row, so the caller's EXPECT runs against
    // empty fields instead of reading out of range.
    const ResultRow& rowOf(const std::string& url) const
    {
        for (int32_t row : screen.lines())
            if (controller->data().rows[row].url == url)
                return controller->data().rows[row];
        static const ResultRow none;
        ADD_FAILURE() << "no row for " << url;
        return none;
    }

    TestWebServer server;
    HeadlessScreen screen;
    ProjectSettings settings;
    CurlClientFactory factory; // outlives the controller and its clients
    // Held by pointer so it can be built in SetUp, after the members it is given. It is declared
    // last, so it is destroyed first.
    std::unique_ptr<CrawlController> controller;
};

} // namespace

TEST_F(SiteCrawl, FindsEveryPageInScopeExactlyOnce)
{
    // The start page covers a fragment, an exact repeat, a case variant, an entity-escaped query,
    // a raw blank, another host, mailto, javascript, an excluded folder and an over-long name.
    // Only the five URLs in the expected map may come out as rows.
    server.setPage("/", R"html(<a href="a.html#top">a</a> <a href="a.html">again</a> <a href="/A.HTML">case</a>
        <a href="q?x=1&amp;y=2">query</a> <a href="sp ace.html">blank</a>
        <a href="http://elsewhere.test/">other host</a> <a href="mailto:me@example.test">mail</a>
        <a href="javascript:void(0)">script</a> <a href="/private/x.html">excluded</a>
        <a href="/a-very-long-name-that-goes-past-the-limit.html">long</a>)html");
    server.setPage("/a.html", R"(<a href="/">home</a><a href="./sub/../b.html">b</a>)");
    server.setPage("/b.html", "b");
    server.setPage("/q", "query page");
    server.setPage("/sp%20ace.html", "blank page");
    settings.exclusionsOn = true;
    // /private/x.html must stay out even though the rule is written in upper case.
    settings.exclusions = {"", "PRIVATE"};
    settings.maxLengthOn = true;
    // The limit is the blank page's full URL length plus 2. For example, if that URL has 36
    // characters the limit is 38: every expected URL fits, and the long-name link does not.
    settings.maxLength = static_cast<int>(server.url("/sp%20ace.html").size()) + 2;

    ASSERT_TRUE(crawl(server.url("/")));
    // Because /A.HTML has no entry here, a path that differs from a.html only in case is treated
    // as the same page. The query appears with &amp; decoded, and the fragment is dropped.
    const std::map<std::string, int> expected = {
        {server.url("/"), 1},          {server.url("/a.html"), 1},        {server.url("/b.html"), 1},
        {server.url("/q?x=1&y=2"), 1}, {server.url("/sp%20ace.html"), 1},
    };
    EXPECT_EQ(visibleUrls(), expected);
    EXPECT_EQ(rowOf(server.url("/sp%20ace.html")).status, 200) << "the server saw the blank as %20";
}

TEST_F(SiteCrawl, StayInPathKeepsToTheStartFolder)
{
    server.setPage("/docs/", R"(<a href="a.html">in</a> <a href="/other.html">out</a> <a href="/docs">parent</a>)");
    server.setPage("/docs/a.html", "in");
    server.setPage("/other.html", "out");
    server.setPage("/docs", "folder without slash");

    // Both passes share the fixture's controller and server; the second scan starts only after the
    // first has finished. /docs without the slash counts as outside the /docs/ folder when staying
    // in path.
    for (bool stay : {true, false}) {
        SCOPED_TRACE(stay ? "stay in path" : "whole host");
        screen.setStayInPath(stay);
        ASSERT_TRUE(crawl(server.url("/docs/")));
        const auto urls = visibleUrls();
        EXPECT_TRUE(urls.count(server.url("/docs/a.html")));
        EXPECT_EQ(urls.count(server.url("/other.html")), stay ? 0u : 1u);
        EXPECT_EQ(urls.count(server.url("/docs")), stay ? 0u : 1u);
    }
}

TEST_F(SiteCrawl, WwwIsIgnoredOnBothSidesOfTheHostComparison)
{
    const std::string port = std::to_string(server.port());
    // These are libcurl connect-to entries ("host:port:connect-host:connect-port"). They send all
    // three invented host names to the loopback server while the crawler still sees three distinct
    // hosts.
    factory.multi().setConnectTo({"www.site.test:" + port + ":127.0.0.1:" + port,
                                  "site.test:" + port + ":127.0.0.1:" + port,
                                  "other.test:" + port + ":127.0.0.1:" + port});
    server.setPage("/",
                   R"(<a href="http://site.test:)" + port + R"(/bare.html">bare</a>
        <a href="http://www.site.test:)"
                       + port + R"(/www.html">www</a>
        <a href="http://other.test:)"
                       + port + R"(/other.html">other</a>)");
    server.setPage("/bare.html", R"(<a href="http://www.site.test:)" + port + R"(/back.html">back</a>)");
    server.setPage("/www.html", "www");
    server.setPage("/back.html", "back");

    ASSERT_TRUE(crawl("http://www.site.test:" + port + "/"));
    const auto urls = visibleUrls();
    EXPECT_EQ(urls.size(), 4u);
    EXPECT_TRUE(urls.count("http://site.test:" + port + "/bare.html"));
    EXPECT_TRUE(urls.count("http://www.site.test:" + port + "/back.html"));
    EXPECT_FALSE(urls.count("http://other.test:" + port + "/other.html"));
}

TEST_F(SiteCrawl, TitlesAreDecodedFromTheDeclaredCharset)
{
    // "Привет" in Windows-1251.
    const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2";
    server.setPage("/", R"(<a href="utf8.html">1</a><a href="cp1251.html">2</a><a href="refs.html">3</a>
        <a href="plain.html">4</a><title>Tom &amp;amp; Jerry</title>)");
    server.setPage("/utf8.html", "<title>Caf\xc3\xa9 &#65;&#x42;</title>", "text/html; charset=utf-8");
    server.setPage("/cp1251.html", "<title>" + cp1251 + "</title>", "text/html; charset=windows-1251");
    server.setPage("/refs.html", "<title>&lt;b&gt; &quot;x&quot; &eacute;</title>");
    server.setPage("/plain.html", "<TITLE>upper case title element</TITLE>");

    ASSERT_TRUE(crawl(server.url("/")));
    EXPECT_EQ(rowOf(server.url("/")).title, "Tom & Jerry");
    EXPECT_EQ(rowOf(server.url("/utf8.html")).title, "Caf\xc3\xa9 AB") << "no charset in the table: bytes kept";
    EXPECT_EQ(rowOf(server.url("/cp1251.html")).title, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
    EXPECT_EQ(rowOf(server.url("/refs.html")).title, "<b> \"x\" \xe9") << "references decoded to Windows-1252";
    EXPECT_EQ(rowOf(server.url("/plain.html")).title, "") << "only a lower-case title element counts";
}

namespace {

// Watches the controller's clients: no request may start on a slot whose page is being
// parsed, and no slot may begin parsing while it already is.
class WatchingFactory : public HttpClientFactory, private HttpClientListener {
public:
    // Sits between every client and the controller's listener: create hands the real factory
    // itself as the listener, and each callback is forwarded unchanged. Only the most recent
    // listener is kept, so forwarding relies on every create call passing the same one.
    WatchingFactory(HttpClientFactory& real)
        : m_real(real)
    {}
    // Must be called before the first request, because create and httpBodyEnd read the controller
    // through this pointer, which starts null.
    void watch(CrawlController& controller) { m_controller = &controller; }

    // tag names the slot the request is made for. A request on a slot whose page is still being
    // parsed is counted, and every request is counted once.
    std::unique_ptr<HttpClient> create(const HttpRequestSettings& settings, int tag, std::string& body,
                                       HttpClientListener& listener) override
    {
        m_listener = &listener;
        if (m_controller->data().slot(tag).parsing)
            ++dispatchedWhileParsing;
        ++requests;
        return m_real.create(settings, tag, body, *this);
    }

    int requests = 0;
    int dispatchedWhileParsing = 0;
    int parsedTwice = 0;

private:
    void httpStateChanged(HttpClient& c) override { m_listener->httpStateChanged(c); }
    void httpHeaderLine(HttpClient& c, std::string_view l) override { m_listener->httpHeaderLine(c, l); }
    void httpHeaderEnd(HttpClient& c) override { m_listener->httpHeaderEnd(c); }
    void httpRequestDone(HttpClient& c) override { m_listener->httpRequestDone(c); }
    // The check runs before forwarding, so the flag it reads belongs to an earlier body on the
    // same slot, not to this one.
    void httpBodyEnd(HttpClient& c) override
    {
        if (m_controller->data().slot(c.ownerId()).parsing)
            ++parsedTwice;
        m_listener->httpBodyEnd(c);
    }

    HttpClientFactory& m_real;
    HttpClientListener* m_listener = nullptr;
    CrawlController* m_controller = nullptr;
};

} // namespace

TEST(ConcurrentCrawl, PagesWithHundredsOfLinksLoseNoLinkAcross40Connections)
{
    TestWebServer server;
    HeadlessScreen screen;
    ProjectSettings settings;
    CurlClientFactory real;
    WatchingFactory factory(real);
    CrawlController controller(screen, factory, settings);
    factory.watch(controller);
    // The first value matches the 40 connections named in the test.
    controller.setWorkingSettings(WorkingSettings{40, "1.1", "Tarnwick v1.3"});

    // 40 hub pages, each linking every hub and 200 leaves (every leaf linked from two places).
    constexpr int kHubs = 40, kLeaves = 200;
    std::set<std::string> expected;
    for (int h = 0; h < kHubs; ++h) {
        std::string page;
        for (int other = 0; other < kHubs; ++other)
            page += "<a href=\"/hub" + std::to_string(other) + ".html\">h</a>\n";
        for (int l = 0; l < kLeaves; ++l) {
            // Each consecutive pair of l maps to one leaf: h=0 with l=0 or l=1 gives leaf0, and
            // h=1, l=0 gives (200)/2 = leaf100. That makes 4000 distinct leaves, each linked
            // twice, and 4040 expected URLs in all.
            const std::string leaf = "/leaf" + std::to_string((h * kLeaves + l) / 2) + ".txt";
            page += "<p><a href=\"" + leaf + "\">leaf</a></p>\n";
            expected.insert(server.url(leaf));
        }
        // Every other hub is large enough to be read by the page reader's worker, so that pages
        // read there and pages read at once mix.
        if (h % 2 == 0)
            page.append(PageReader::kReadInPlaceBytes, ' ');
        server.setPage("/hub" + std::to_string(h) + ".html", page);
        expected.insert(server.url("/hub" + std::to_string(h) + ".html"));
    }
    // Leaves are unscripted: the server answers each with a small 404 page.

    screen.setStartUrl(server.url("/hub0.html"));
    controller.startOrAbortScan();
    QElapsedTimer clock;
    clock.start();
    // The loop waits up to 120 s, since about 4040 fetches run here, compared with the fixture's
    // 30 s default.
    while (controller.scanning() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(controller.scanning());

    std::multiset<std::string> found;
    for (int32_t row : screen.lines())
        found.insert(controller.data().rows[row].url);
    // Equal sets prove that nothing was missed. Equal sizes of the multiset and the set prove that
    // no URL got two rows.
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), expected);
    EXPECT_EQ(found.size(), expected.size()) << "a URL was fetched twice";
    // One request per expected URL means no page was requested twice, even where the row table
    // would have merged duplicates.
    EXPECT_EQ(factory.requests, static_cast<int>(expected.size()));
    EXPECT_EQ(factory.dispatchedWhileParsing, 0);
    EXPECT_EQ(factory.parsedTwice, 0);
}

TEST_F(SiteCrawl, ConnectionReuseChangesNoRow)
{
    // A small site with a redirect, an image cut off after its header, a missing page and a
    // broken reply, on a server that keeps connections open: the same rows with reuse and without,
    // though with reuse the redirect's hop takes the reply of its target, which the crawl fetches
    // anyway.
    server.setKeepAlive(true);
    server.setPage("/", R"(<title>Home</title><a href="a.html">a</a> <a href="/old">old</a>
        <a href="/logo.png">logo</a> <a href="/missing">missing</a> <a href="/short">short</a>)");
    server.setPage("/a.html", R"(<title>A</title><a href="/">home</a><a href="b.html">b</a>)");
    server.setPage("/b.html", "<title>B</title>");
    server.setRedirect("/old", "/b.html");
    // A 300000-byte image body.
    server.setPage("/logo.png", std::string(300000, 'x'), "image/png");
    // The header promises 50 bytes, but only "<p>" follows before the server closes, so the reply
    // is broken.
    TestReply shortBody{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 50\r\n\r\n<p>"};
    shortBody.closeAfter = true;
    server.setReply("/short", shortBody);

    std::map<bool, std::multiset<std::string>> rowsByReuse;
    for (const bool reuse : {true, false}) {
        SCOPED_TRACE(reuse ? "reuse" : "no reuse");
        factory.multi().setConnectionReuse(reuse);
        // Reuse and hop-reply sharing are switched together for each pass.
        controller->setHopRepliesShared(reuse);
        // The server's log grows across both passes, so each pass counts only the records from
        // this index onward.
        const std::size_t before = server.requestCount();
        ASSERT_TRUE(crawl(server.url("/")));
        std::set<std::size_t> connections;
        const std::vector<TestRequestRecord> records = server.requests();
        // Seven URLs are requested with reuse. Without reuse there is an eighth request, because
        // the redirect's hop and b.html are fetched separately.
        EXPECT_EQ(records.size() - before, reuse ? 7u : 8u);
        for (std::size_t i = before; i < records.size(); ++i)
            connections.insert(records[i].connection);
        // With reuse, fewer distinct connection ids than requests means at least one connection
        // carried two.
        if (reuse)
            EXPECT_LT(connections.size(), records.size() - before) << "some connection served two requests";
        else
            EXPECT_EQ(connections.size(), records.size() - before);
        const RowTable& rows = controller->data().rows;
        for (int32_t i = 0; i < rows.rowCount(); ++i) {
            const ResultRow& r = rows[i];
            // Each row's fields are joined with '|' into a multiset, so row order does not matter
            // but a duplicated row still counts.
            rowsByReuse[reuse].insert(r.url + "|" + std::to_string(r.status) + "|" + r.reason + "|" + r.title + "|"
                                      + r.contentType + "|" + r.redirectedTo + "|" + r.redirects + "|"
                                      + r.receivedHeader);
        }
    }
    EXPECT_EQ(rowsByReuse[true].size(), 8u) << "seven URLs and the redirect's hop";
    EXPECT_EQ(rowsByReuse[true], rowsByReuse[false]);
}
