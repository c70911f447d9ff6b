// The sitemap rules inside the crawl, with scripted clients: robots.txt read before anything
// else and obeyed (blocked rows, hosts of the "www." rule, redirects, failures, stalls, abort),
// and the noindex and canonical signals of headers and pages marking rows left out.
#include "crawl/robotsgate.h"
#include "crawl/sitemappage.h"

#include "crawlfixture.h"

namespace {

const std::string kRobots = kSite + "robots.txt";

FakeReply robotsFile(const std::string& body)
{
    FakeReply reply = FakeReply::page(body);
    reply.header[1] = "Content-Type: text/plain";
    reply.contentType = "text/plain";
    return reply;
}

FakeReply pageWithHeader(const std::string& body, const std::string& headerLine)
{
    FakeReply reply = FakeReply::page(body);
    reply.header.push_back(headerLine);
    return reply;
}

class RobotsCrawl : public Crawl {
protected:
    void SetUp() override
    {
        Crawl::SetUp();
        settings.sitemapRules.obeyRobots = true;
    }

    int requestsFor(const std::string& url) const
    {
        const std::vector<std::string> urls = factory.urls();
        return static_cast<int>(std::count(urls.begin(), urls.end(), url));
    }
};

} // namespace

TEST_F(RobotsCrawl, RobotsTxtComesFirstAndADisallowedUrlGetsARowInsteadOfARequest)
{
    factory.script(kRobots, {robotsFile("User-agent: *\nDisallow: /private/\n")});
    factory.script(kSite, {FakeReply::page(R"(<a href="/private/a.html">p</a><a href="/open.html">o</a>)")});

    start(kSite);
    ASSERT_TRUE(scanEnds());
    ASSERT_FALSE(factory.made.empty());
    EXPECT_EQ(factory.made.front().url, kRobots);
    EXPECT_EQ(factory.made.front().ownerId, RobotsGate::kOwnerId);
    EXPECT_EQ(fetchedSorted(), (std::vector<std::string>{kSite, kSite + "open.html", kRobots}));

    const ResultRow* blocked = rowOf(kSite + "private/a.html");
    ASSERT_NE(blocked, nullptr);
    EXPECT_EQ(blocked->status, 0);
    EXPECT_EQ(blocked->reason, "Blocked by robots.txt");
    EXPECT_EQ(blocked->leftOutReason, "Blocked by robots.txt");
    EXPECT_EQ(blocked->redirectedTo, "Original URL");
    EXPECT_EQ(visibleUrls().size(), 3u) << "the blocked URL has a grid line like any other";
    EXPECT_EQ(data().pagesInSitemap, 2);
    EXPECT_EQ(data().seen.markedCount(), 3u);
    EXPECT_EQ(screen.messages, std::vector<std::string>{"Tarnwick has finished!"});
}

TEST_F(RobotsCrawl, WithTheRuleOffNoRobotsTxtIsAskedFor)
{
    settings.sitemapRules.obeyRobots = false;
    factory.script(kRobots, {robotsFile("User-agent: *\nDisallow: /\n")});
    factory.script(kSite, {FakeReply::page(R"(<a href="/private/a.html">p</a>)")});

    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(fetchedSorted(), (std::vector<std::string>{kSite, kSite + "private/a.html"}));
    for (const FakeFactory::Made& made : factory.made)
        EXPECT_NE(made.ownerId, RobotsGate::kOwnerId) << made.url;
}

TEST_F(RobotsCrawl, ARobotsTxtThatCannotBeReadKeepsTheWholeSiteUnrequested)
{
    settings.timeoutSeconds = 1; // the least the settings allow: these stalls end after a second
    struct Stall {
        const char* name;
        FakeReply reply;
    } const stalls[] = {
        {"server error", FakeReply::page("", 503, "Service Unavailable")},
        {"connection closed before a reply", FakeReply{}},
        {"no reply within the time-out", FakeReply::silent()},
        {"header, then a body that never comes", FakeReply::stalledBody()},
    };
    for (const Stall& stall : stalls) {
        SCOPED_TRACE(stall.name);
        factory = FakeFactory();
        factory.script(kRobots, {stall.reply});
        start(kSite);
        ASSERT_TRUE(scanEnds());
        EXPECT_EQ(factory.urls(), std::vector<std::string>{kRobots});
        ASSERT_EQ(visibleUrls(), std::vector<std::string>{kSite});
        EXPECT_EQ(row(screen.gridLines[0]).reason, "Blocked by robots.txt");
        EXPECT_EQ(data().pagesInSitemap, 0);
    }
}

TEST_F(RobotsCrawl, AMissingRobotsTxtAllowsEverything)
{
    factory.script(kRobots, {FakeReply::page("not here", 404, "Not Found")});
    factory.script(kSite, {FakeReply::page(R"(<a href="/private/a.html">p</a>)")});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(fetchedSorted(), (std::vector<std::string>{kSite, kSite + "private/a.html", kRobots}));
}

TEST_F(RobotsCrawl, RedirectsOfRobotsTxtAreFollowedUpToFive)
{
    // Each hop on another host, as robots.txt files moved to a CDN are.
    const auto hop = [](int n) { return "http://cdn" + std::to_string(n) + ".test/robots.txt"; };
    for (const int redirects : {1, 5, 6}) {
        SCOPED_TRACE(redirects);
        factory = FakeFactory();
        factory.script(kRobots, {FakeReply::redirect(hop(1))});
        for (int n = 1; n < redirects; ++n)
            factory.script(hop(n), {FakeReply::redirect(hop(n + 1))});
        factory.script(hop(redirects), {robotsFile("User-agent: *\nDisallow: /\n")});
        start(kSite);
        ASSERT_TRUE(scanEnds());
        const bool obeyed = redirects <= RobotsGate::kMaxRedirects;
        EXPECT_EQ(requestsFor(kSite), obeyed ? 0 : 1);
        EXPECT_EQ(requestsFor(hop(redirects)), obeyed ? 1 : 0);
        EXPECT_EQ(row(screen.gridLines.at(0)).reason, obeyed ? "Blocked by robots.txt" : "OK");
    }
}

TEST_F(RobotsCrawl, EveryHostOfTheWwwRuleHasItsRobotsTxtReadOnce)
{
    const std::string www = "http://www.site.test/";
    factory.script(www + "robots.txt", {robotsFile("User-agent: *\nDisallow: /w\n")});
    factory.script(kRobots, {robotsFile("User-agent: *\nDisallow: /b\n")});
    factory.script(www, {FakeReply::page(R"(<a href="http://site.test/a">a</a> <a href="http://site.test/b">b</a>
        <a href="http://site.test/c">c</a> <a href="/w">w</a> <a href="https://www.site.test/s">s</a>
        <a href="http://site.test:80/d">d</a>)")});

    start(www);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(requestsFor(www + "robots.txt"), 1);
    EXPECT_EQ(requestsFor(kRobots), 1) << "port 80 is the same site";
    EXPECT_EQ(requestsFor("https://www.site.test/robots.txt"), 1);
    EXPECT_EQ(requestsFor(kSite + "a"), 1);
    EXPECT_EQ(requestsFor(kSite + "c"), 1);
    EXPECT_EQ(requestsFor("http://site.test:80/d"), 1);
    EXPECT_EQ(requestsFor(kSite + "b"), 0);
    EXPECT_EQ(requestsFor(www + "w"), 0);
    EXPECT_EQ(rowOf(kSite + "b")->reason, "Blocked by robots.txt");
    EXPECT_EQ(rowOf(www + "w")->reason, "Blocked by robots.txt");
    EXPECT_EQ(data().pagesInSitemap, 5);
}

TEST_F(RobotsCrawl, ARedirectIntoADisallowedFolderEndsItsChain)
{
    factory.script(kRobots, {robotsFile("User-agent: *\nDisallow: /private/\n")});
    factory.script(kSite, {FakeReply::redirect(kSite + "private/x")});

    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(requestsFor(kSite + "private/x"), 0);
    const ResultRow* head = rowOf(kSite);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->status, 301);
    EXPECT_EQ(head->redirectedTo, kSite + "private/x");
    EXPECT_EQ(head->redirects, "1 ");
    // The target is on the site, so it has a visible row of its own; the hop's row stays hidden.
    EXPECT_EQ(visibleUrls(), (std::vector<std::string>{kSite, kSite + "private/x"}));
    EXPECT_EQ(data().rowCount(), 3);
}

TEST_F(RobotsCrawl, AbortWhileRobotsTxtIsReadLeavesNoRowAndKeepsTheQueue)
{
    factory.script(kRobots, {FakeReply::silent()});
    start(kSite);
    ASSERT_TRUE(spinUntil([this] { return !factory.made.empty(); }));
    controller->startOrAbortScan();
    drainEvents();
    EXPECT_FALSE(controller->scanning());
    EXPECT_EQ(data().rowCount(), 0);
    EXPECT_TRUE(data().queue.contains(kSite));
    EXPECT_EQ(*factory.made.front().aborts, 1);
    EXPECT_EQ(count("Tarnwick has aborted scan!"), 1);
}

namespace {

struct SignalCase {
    const char* name;
    FakeReply reply;
    SitemapRules rules;
    const char* leftOut; // the row's reason
};

SitemapRules noindexRule()
{
    SitemapRules rules;
    rules.skipNoindex = true;
    return rules;
}

SitemapRules canonicalRule()
{
    SitemapRules rules;
    rules.skipNoncanonical = true;
    return rules;
}

} // namespace

TEST_F(Crawl, NoindexAndCanonicalSignalsLeaveAPageOutOnlyWhileTheirRuleIsOn)
{
    const std::string page = kSite + "p.html?v=2";
    const SignalCase cases[] = {
        {"meta noindex", FakeReply::page(R"(<META NAME="Robots" CONTENT="NoIndex, follow">)"), noindexRule(),
         "noindex (robots meta tag)"},
        {"meta none", FakeReply::page(R"(<meta name="robots" content="none">)"), noindexRule(),
         "noindex (robots meta tag)"},
        {"meta noindex, rule off", FakeReply::page(R"(<meta name="robots" content="noindex">)"), SitemapRules{}, ""},
        {"meta for another name", FakeReply::page(R"(<meta name="description" content="noindex">)"), noindexRule(), ""},
        {"header noindex", pageWithHeader("", "X-Robots-Tag: noindex"), noindexRule(), "noindex (X-Robots-Tag header)"},
        {"header noindex, rule off", pageWithHeader("", "X-Robots-Tag: noindex"), canonicalRule(), ""},
        {"canonical elsewhere", FakeReply::page(R"(<link rel="canonical" href="p.html">)"), canonicalRule(),
         "Canonical URL: http://site.test/p.html"},
        {"canonical is the page", FakeReply::page(R"(<link rel="canonical" href="/p.html?v=2#top">)"), canonicalRule(),
         ""},
        {"canonical header", pageWithHeader("", "Link: </p.html>; rel=\"canonical\""), canonicalRule(),
         "Canonical URL: http://site.test/p.html"},
        {"canonical, rule off", FakeReply::page(R"(<link rel="canonical" href="p.html">)"), noindexRule(), ""},
        {"noindex outranks canonical",
         FakeReply::page(R"(<link rel="canonical" href="p.html"><meta name="robots" content="noindex">)"),
         SitemapRules{false, false, true, true}, "noindex (robots meta tag)"},
        {"no page anyway: 404", FakeReply::page(R"(<meta name="robots" content="noindex">)", 404, "Not Found"),
         noindexRule(), ""},
    };
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        factory = FakeFactory();
        settings.sitemapRules = c.rules;
        factory.script(kSite, {FakeReply::page(R"(<a href="p.html?v=2">p</a>)")});
        factory.script(page, {c.reply});
        start(kSite);
        ASSERT_TRUE(scanEnds());
        const ResultRow* row = rowOf(page);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->leftOutReason, c.leftOut);
        EXPECT_EQ(row->status, c.reply.status) << "a page left out keeps its status";
        const auto pages = std::count_if(screen.gridLines.begin(), screen.gridLines.end(),
                                         [this](int32_t line) { return isSitemapPage(this->row(line)); });
        EXPECT_EQ(data().pagesInSitemap, pages) << "the status bar counts by the same rule";
    }
}

TEST_F(Crawl, ACanonicalUrlIsQueuedLikeAFoundLink)
{
    settings.sitemapRules.skipNoncanonical = true;
    settings.exclusionsOn = true;
    settings.exclusions = {"excluded"};
    factory.script(kSite, {FakeReply::page(R"(<a href="a.html">a</a><a href="b.html">b</a><a href="c.html">c</a>)")});
    factory.script(kSite + "a.html", {FakeReply::page(R"(<link rel="canonical" href="/canonical.html#x">)")});
    factory.script(kSite + "b.html", {pageWithHeader("", "Link: <http://elsewhere.test/b>; rel=canonical")});
    factory.script(kSite + "c.html", {FakeReply::page(R"(<link rel="canonical" href="/excluded.html">)")});

    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(fetchedSorted(),
              (std::vector<std::string>{kSite, kSite + "a.html", kSite + "b.html", kSite + "c.html",
                                        kSite + "canonical.html"}))
        << "another host is out of scope, an excluded URL is filtered";
    EXPECT_EQ(rowOf(kSite + "b.html")->leftOutReason, "Canonical URL: http://elsewhere.test/b");
    EXPECT_EQ(rowOf(kSite + "c.html")->leftOutReason, "Canonical URL: http://site.test/excluded.html");
    EXPECT_EQ(data().pagesInSitemap, 2);
}

TEST_F(Crawl, TheServerDateIsKeptOnlyWhileItIsTheTag)
{
    const FakeReply dated = pageWithHeader("", "Last-Modified: Tue, 05 Mar 2024 10:00:00 GMT");
    for (const bool fromServer : {false, true}) {
        SCOPED_TRACE(fromServer);
        factory = FakeFactory();
        factory.script(kSite, {dated});
        settings.sitemapRules.lastModifiedFromServer = fromServer;
        start(kSite);
        ASSERT_TRUE(scanEnds());
        EXPECT_EQ(row(0).serverLastModified, fromServer ? 20240305 : 0);
        EXPECT_EQ(row(0).leftOutReason, "");
    }
}
