// The sitemap rules end to end: tarnwick-crawl's job with the real client against the loopback
// test server, each rule off and on, with the exact rows, sitemap entries and requests.
#include "cli/crawljob.h"
#include "crawl/curlclient.h"
#include "project/reportfile.h"
#include "tests/support/tempfolder.h"
#include "tests/support/testwebserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const char* const kToday = "2026-01-01"; // the tag date where no rule says otherwise

// One row as the test compares it.
struct RowView {
    int status = 200;
    std::string reason = "OK";
    std::string leftOut;
    bool operator==(const RowView&) const = default;
};

// Lets gtest print a RowView when a comparison fails.
std::ostream& operator<<(std::ostream& out, const RowView& row)
{
    return out << row.status << " " << row.reason << " [" << row.leftOut << "]";
}

class RulesSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each linked page triggers one rule. The robots.txt below disallows /private/,
        // dup.html?v=1 and hdr-canon.html name canonicals, and two pages carry noindex.
        server.setPage("/", R"(<title>Home</title><a href="a.html">a</a> <a href="noindex.html">n</a>
            <a href="hdr-noindex.html">h</a> <a href="dup.html?v=1">d</a> <a href="hdr-canon.html">c</a>
            <a href="private/secret.html">p</a>)",
                       "text/html", 200, {"Last-Modified: Tue, 05 Mar 2024 10:00:00 GMT"});
        server.setPage("/a.html", "<title>A</title>", "text/html", 200,
                       {"Last-Modified: Wed, 01 Feb 2023 08:00:00 GMT"});
        // The meta name is upper case, yet the noindex test expects it left out, so the name is
        // matched without regard to case.
        server.setPage("/noindex.html", R"(<meta name="ROBOTS" content="noindex, follow">)");
        server.setPage("/hdr-noindex.html", "header", "text/html", 200, {"X-Robots-Tag: noindex"});
        // Served for "/dup.html?v=1" too: the server falls back to the path without the query.
        server.setPage("/dup.html", R"(<link rel="canonical" href="/dup.html">)");
        server.setPage("/hdr-canon.html", "header", "text/html", 200, {"Link: </a.html>; rel=\"canonical\""});
        server.setPage("/private/secret.html", "secret");
        server.setPage("/robots.txt", "User-agent: *\nDisallow: /private/\n", "text/plain");
    }

    // Runs tarnwick-crawl's job with these extra arguments; false when it did not finish.
    bool crawl(std::initializer_list<const char*> extra)
    {
        // The output paths point into the temporary folder. The caller's extra arguments are
        // appended after these, and the start URL goes last.
        QStringList args{QStringLiteral("tarnwick-crawl"), QStringLiteral("--quiet"),
                         QStringLiteral("--xml"),          QString::fromStdString(folder.file("s.xml")),
                         QStringLiteral("--csv"),          QString::fromStdString(folder.file("s.csv")),
                         QStringLiteral("--report"),       QString::fromStdString(folder.file("s.sitemap"))};
        for (const char* arg : extra)
            args << QString::fromLatin1(arg);
        args << QString::fromStdString(server.url("/"));
        // kToday is given to the parser as the date for entries that no rule dates otherwise.
        const ParsedCommandLine parsed = parseCrawlCommandLine(args, kToday);
        EXPECT_EQ(parsed.outcome, ParsedCommandLine::Outcome::Run) << parsed.message;
        job = std::make_unique<CrawlJob>(parsed.options, factory, stderr);
        bool finished = false;
        QObject::connect(job.get(), &CrawlJob::finished, [&finished] { finished = true; });
        // Returns false without waiting if the job does not start. It also returns false if it
        // times out after 30 s or if writing the outputs fails.
        if (!job->start())
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!finished && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return finished && job->writeOutputs();
    }

    std::map<std::string, RowView> rows() const
    {
        std::map<std::string, RowView> out;
        const RowTable& table = job->controller().data().rows;
        for (const int32_t line : job->screen().lines()) {
            const ResultRow& row = table[line];
            // Keys are paths relative to the server root, so "" is the home page.
            out[row.url.substr(server.url("/").size())] = RowView{row.status, row.reason, row.leftOutReason};
        }
        return out;
    }

    // Path -> lastmod of every entry of the XML sitemap.
    std::map<std::string, std::string> sitemapEntries() const
    {
        std::map<std::string, std::string> out;
        const std::string xml = folder.read("s.xml");
        const std::string prefix = "<url>\r\n<loc>" + server.url("/");
        // Searching again from at + 1 moves past the current match. Each match starts one sitemap
        // entry.
        for (auto at = xml.find(prefix); at != std::string::npos; at = xml.find(prefix, at + 1)) {
            const auto locEnd = xml.find("</loc>", at);
            // "<lastmod>" has 9 characters, so dateAt lands on the first digit, and the 10
            // characters taken are a YYYY-MM-DD date.
            const auto dateAt = xml.find("<lastmod>", locEnd) + 9;
            out[xml.substr(at + prefix.size(), locEnd - at - prefix.size())] = xml.substr(dateAt, 10);
        }
        return out;
    }

    std::vector<std::string> requestedTargets() const
    {
        std::vector<std::string> out;
        for (const TestRequestRecord& record : server.requests())
            out.push_back(record.target);
        return out;
    }

    // The rows and entries of a crawl with every rule off; each case says what differs.
    static std::map<std::string, RowView> plainRows()
    {
        // With no rule on, dup.html?v=1 is its own row and dup.html is never linked, so it has no
        // row.
        return {{"", {}},
                {"a.html", {}},
                {"noindex.html", {}},
                {"hdr-noindex.html", {}},
                {"dup.html?v=1", {}},
                {"hdr-canon.html", {}},
                {"private/secret.html", {}}};
    }
    // Every plain row has a sitemap entry dated kToday.
    static std::map<std::string, std::string> plainEntries()
    {
        std::map<std::string, std::string> entries;
        for (const auto& [path, row] : plainRows())
            entries[path] = kToday;
        return entries;
    }

    TestWebServer server;
    TempFolder folder;
    CurlClientFactory factory; // outlives the job and its clients
    std::unique_ptr<CrawlJob> job;
};

} // namespace

TEST_F(RulesSite, WithEveryRuleOffNothingChanges)
{
    ASSERT_TRUE(crawl({}));
    EXPECT_EQ(rows(), plainRows());
    EXPECT_EQ(sitemapEntries(), plainEntries());
    const std::vector<std::string> targets = requestedTargets();
    // robots.txt is never asked for without --robots. The 7 requests are exactly the seven pages.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/robots.txt"), 0);
    EXPECT_EQ(targets.size(), 7u);
    // Neither the CSV's left-out column nor the report's sitemap facts appear when every rule is
    // off.
    EXPECT_EQ(folder.read("s.csv").find("Left out of sitemap"), std::string::npos);
    EXPECT_EQ(folder.read("s.sitemap").find("Sitemap facts:"), std::string::npos);
}

TEST_F(RulesSite, LastModifiedFromTheServer)
{
    // Only the two pages that send Last-Modified get the server's day in place of kToday.
    ASSERT_TRUE(crawl({"--lastmod", "server"}));
    EXPECT_EQ(rows(), plainRows());
    auto entries = plainEntries();
    entries[""] = "2024-03-05";
    entries["a.html"] = "2023-02-01";
    EXPECT_EQ(sitemapEntries(), entries);
}

TEST_F(RulesSite, RobotsTxtIsReadFirstWithTheSameUserAgentAndObeyed)
{
    ASSERT_TRUE(crawl({"--robots", "--user-agent", "RulesBot/2.0 (+test)"}));
    auto expected = plainRows();
    // The blocked page keeps a row with status 0 and the robots reason, and it drops out of the
    // sitemap.
    expected["private/secret.html"] = RowView{0, "Blocked by robots.txt", "Blocked by robots.txt"};
    EXPECT_EQ(rows(), expected);
    auto entries = plainEntries();
    entries.erase("private/secret.html");
    EXPECT_EQ(sitemapEntries(), entries);

    const std::vector<TestRequestRecord> records = server.requests();
    // Seven records: robots.txt and the six pages that are not disallowed.
    ASSERT_EQ(records.size(), 7u) << "the disallowed page is never asked for";
    EXPECT_EQ(records.front().target, "/robots.txt");
    // Cuts the User-Agent header line out of the raw request, up to its CRLF.
    const auto userAgentLine = [](const std::string& request) {
        const auto at = request.find("User-Agent:");
        return request.substr(at, request.find("\r\n", at) - at);
    };
    // This includes the robots.txt request, so the rules file is fetched with the same user agent
    // as the pages.
    for (const TestRequestRecord& record : records) {
        SCOPED_TRACE(record.target);
        EXPECT_NE(record.target, "/private/secret.html");
        EXPECT_EQ(userAgentLine(record.request), "User-Agent: RulesBot/2.0 (+test)");
    }
}

TEST_F(RulesSite, NoindexPagesAreCrawledButLeftOut)
{
    // Both noindex pages are still fetched and keep their rows; only their sitemap entries go, and
    // the reason names where the noindex came from.
    ASSERT_TRUE(crawl({"--skip-noindex"}));
    auto expected = plainRows();
    expected["noindex.html"].leftOut = "noindex (robots meta tag)";
    expected["hdr-noindex.html"].leftOut = "noindex (X-Robots-Tag header)";
    EXPECT_EQ(rows(), expected);
    auto entries = plainEntries();
    entries.erase("noindex.html");
    entries.erase("hdr-noindex.html");
    EXPECT_EQ(sitemapEntries(), entries);
}

TEST_F(RulesSite, NoncanonicalPagesAreLeftOutAndTheirCanonicalUrlIsCrawled)
{
    ASSERT_TRUE(crawl({"--skip-noncanonical"}));
    auto expected = plainRows();
    // The query form names /dup.html as canonical, which is not yet crawled, so it gains its own
    // row and entry. hdr-canon.html names a.html, which already has one.
    expected["dup.html?v=1"].leftOut = "Canonical URL: " + server.url("/dup.html");
    expected["hdr-canon.html"].leftOut = "Canonical URL: " + server.url("/a.html");
    expected["dup.html"] = RowView{};
    EXPECT_EQ(rows(), expected);
    auto entries = plainEntries();
    entries.erase("dup.html?v=1");
    entries.erase("hdr-canon.html");
    entries["dup.html"] = kToday;
    EXPECT_EQ(sitemapEntries(), entries);
}

TEST_F(RulesSite, AllRulesTogetherAndTheReportKeepsWhatTheyFound)
{
    ASSERT_TRUE(crawl({"--robots", "--skip-noindex", "--skip-noncanonical", "--lastmod", "server"}));
    auto expected = plainRows();
    expected["private/secret.html"] = RowView{0, "Blocked by robots.txt", "Blocked by robots.txt"};
    expected["noindex.html"].leftOut = "noindex (robots meta tag)";
    expected["hdr-noindex.html"].leftOut = "noindex (X-Robots-Tag header)";
    expected["dup.html?v=1"].leftOut = "Canonical URL: " + server.url("/dup.html");
    expected["hdr-canon.html"].leftOut = "Canonical URL: " + server.url("/a.html");
    expected["dup.html"] = RowView{};
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(sitemapEntries(),
              (std::map<std::string, std::string>{{"", "2024-03-05"}, {"a.html", "2023-02-01"}, {"dup.html", kToday}}));
    // Only the home page, a.html and dup.html remain in the sitemap.
    EXPECT_EQ(job->controller().data().pagesInSitemap, 3);

    RowTable reopened;
    ReportValues values;
    ProjectSettings settings;
    // Reopening the report must give back the same statuses and left-out reasons as the live
    // crawl.
    const int32_t count = readReportFile(folder.file("s.sitemap"), reopened, values, settings, {});
    EXPECT_EQ(values.pagesInSitemap, 3);
    std::map<std::string, RowView> reread;
    std::map<std::string, int32_t> serverDates;
    for (int32_t i = 0; i < count; ++i) {
        const std::string path = reopened[i].url.substr(server.url("/").size());
        reread[path] = RowView{reopened[i].status, reopened[i].reason, reopened[i].leftOutReason};
        serverDates[path] = reopened[i].serverLastModified;
    }
    EXPECT_EQ(reread, expected);
    // serverLastModified is kept as an eight-digit YYYYMMDD integer and is 0 for a page that sent
    // no Last-Modified.
    EXPECT_EQ(serverDates[""], 20240305);
    EXPECT_EQ(serverDates["a.html"], 20230201);
    EXPECT_EQ(serverDates["noindex.html"], 0);
    // The CSV header gains the left-out column, quoted and ending the line with CRLF.
    EXPECT_NE(folder.read("s.csv").find(",\"Left out of sitemap\"\r\n"), std::string::npos);
}

TEST_F(RulesSite, ARobotsTxtThatStallsEndsWithTheTimeOutAndBlocksItsSite)
{
    // The header comes at once, the body a byte every few seconds: past the one-second time-out.
    TestReply stalling;
    stalling.bytes
        = TestWebServer::response(200, "OK", {"Content-Type: text/plain"}, "User-agent: *\nDisallow: /nothing\n");
    // 60 bytes go out every 4000 ms, so the reply cannot finish within the one-second time-out.
    stalling.chunkSize = 60;
    stalling.chunkDelayMs = 4000;
    server.setReply("/robots.txt", stalling);

    ASSERT_TRUE(crawl({"--robots", "--timeout", "1"}));
    // The only row is the home page, blocked, so a robots.txt that times out blocks its whole site
    // and no page is fetched.
    EXPECT_EQ(rows(), (std::map<std::string, RowView>{{"", {0, "Blocked by robots.txt", "Blocked by robots.txt"}}}));
    EXPECT_EQ(requestedTargets(), std::vector<std::string>{"/robots.txt"});
}
