// Runs the built tarnwick-crawl against the test web server and checks its outputs and exit codes.
#include "project/csvexport.h"
#include "project/htmlsitemap.h"
#include "project/reportfile.h"
#include "project/xmlsitemap.h"
#include "settings/projectsettings.h"
#include "tests/support/testwebserver.h"

#include <QDate>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <numeric>
#include <sstream>

namespace {

// Outcome of one tool run. The exit code is -1 when the process did not end with a normal exit,
// for example after a crash or a signal; err holds everything the tool wrote to standard error.
struct CrawlRun {
    int exitCode = -1;
    std::string err;
};

// Starts the built tool with args and waits up to timeoutMs, one minute by default. A timeout is
// only a failed expectation, so the test goes on and checks whatever the process left behind.
CrawlRun runCrawl(const QStringList& args, int timeoutMs = 60000)
{
    QProcess process;
    process.start(QStringLiteral(TARNWICK_CRAWL_PATH), args);
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

// Reads the whole file in binary mode, so CR LF endings reach the byte-for-byte comparisons
// unchanged. A file that cannot be opened gives an empty string.
std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts CR LF terminators and subtracts one for the header row. For example, "h\r\nrow\r\n" has 2
// terminators, so it gives 1 data row; an empty file gives -1.
int csvDataRows(const std::string& csv)
{
    // Every row ends in CR LF and the test pages carry no line breaks in their cells.
    int lines = 0;
    // Each search resumes two characters after the last match, just past its CR LF.
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
        ++lines;
    return lines - 1;
}

// Each test gets its own test web server and its own temporary folder. path() joins a file name
// onto that folder, and SetUp stops the test if the folder could not be made.
class TarnwickCrawl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    TestWebServer m_server;
    QTemporaryDir m_dir;
};

} // namespace

// Every output the tool writes must equal what the library builders make from the rows of the
// report file written by the same run.
TEST_F(TarnwickCrawl, CrawlsASiteAndWritesEveryOutputAsTheLibraryWould)
{
    // The start page links a relative page, an image, a redirect, a path the server has no page
    // for, and a page on another host.
    m_server.setPage("/",
                     "<title>Home</title><a href=\"a.html\">a</a> <a href=\"/img.png\">i</a>"
                     "<a href=\"/moved\">m</a><a href=\"/gone\">g</a><a href=\"http://other.example/\">o</a>");
    m_server.setPage("/a.html", "<title>A &amp; B</title><a href=\"/\">home</a>");
    m_server.setPage("/b.html", "<title>B</title>");
    m_server.setPage("/img.png", std::string(100, 'x'), "image/png");
    m_server.setRedirect("/moved", "/b.html");

    // --quiet must keep standard error empty. --lastmod gives the date expected inside the XML
    // sitemap.
    const CrawlRun run
        = runCrawl({QStringLiteral("--quiet"), QStringLiteral("--lastmod"), QStringLiteral("2024-03-05"),
                    QStringLiteral("--report"), path("r.sitemap"), QStringLiteral("--xml"), path("s.xml"),
                    QStringLiteral("--html"), path("u.html"), QStringLiteral("--html-titles"), path("t.html"),
                    QStringLiteral("--txt"), path("l.txt"), QStringLiteral("--csv"), path("c.csv"),
                    QString::fromStdString(m_server.url("/"))});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "--quiet prints nothing";

    // Read the rows back from the report and build every other output from them.
    RowTable rows;
    ReportValues values;
    ProjectSettings settings;
    readReportFile(path("r.sitemap").toStdString(), rows, values, settings, ReportLoadHooks{});
    // Of the six rows, the link to the other host has none.
    ASSERT_EQ(rows.rowCount(), 6); // /, a.html, img.png, moved, gone, b.html
    // Identity order 0..5, so the builders see the rows in their stored order, as the tool is
    // expected to write them.
    std::vector<int32_t> order(static_cast<size_t>(rows.rowCount()));
    std::iota(order.begin(), order.end(), 0);
    const GridLines lines(order);
    // The HTML sitemaps carry a date, so the test rebuilds them with today's date in the system
    // locale's short format.
    const std::string date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();

    EXPECT_EQ(readFile(path("s.xml")), buildXmlSitemap(rows, lines));
    EXPECT_EQ(readFile(path("u.html")), buildHtmlSitemap(rows, lines, false, date));
    EXPECT_EQ(readFile(path("t.html")), buildHtmlSitemap(rows, lines, true, date));
    EXPECT_EQ(readFile(path("l.txt")), buildUrlList(rows, lines));
    EXPECT_EQ(readFile(path("c.csv")), buildCsvText(rows, lines));
    EXPECT_EQ(values.startUrl, m_server.url("/"));
    // Three of the six rows count as sitemap pages.
    EXPECT_EQ(values.pagesInSitemap, 3);
    EXPECT_NE(readFile(path("s.xml")).find("<lastmod>2024-03-05</lastmod>"), std::string::npos);
    // The &amp; entity in the title must be decoded in the titled HTML sitemap.
    EXPECT_NE(readFile(path("t.html")).find(">A & B</a>"), std::string::npos);
}

// The two listed URLs differ only in the letter case of their path. The list must give one row and
// one request, and the link on /a is not followed.
TEST_F(TarnwickCrawl, ListChecksEachUrlOnceIgnoringLetterCase)
{
    m_server.setPage("/a", "<a href=\"/b\">not followed in a list scan</a>");
    // Written in binary mode so the file holds exactly the CR LF line endings given here.
    std::ofstream(path("list.txt").toStdString(), std::ios::binary) << m_server.url("/a") << "\r\n"
                                                                    << m_server.url("/A") << "\r\n";

    const CrawlRun run = runCrawl({QStringLiteral("--quiet"), QStringLiteral("--list"), path("list.txt"),
                                   QStringLiteral("--csv"), path("c.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(csvDataRows(readFile(path("c.csv"))), 1);
    EXPECT_EQ(m_server.requestCount(), 1u);
}

// With --stay-in-path, a link out of /docs/ must not reach the URL list, while the page inside it
// must.
TEST_F(TarnwickCrawl, StayInPathKeepsTheCrawlUnderTheStartFolder)
{
    m_server.setPage("/docs/", "<a href=\"a.html\">in</a><a href=\"/other.html\">out</a>");
    m_server.setPage("/docs/a.html", "in");
    m_server.setPage("/other.html", "out");

    const CrawlRun run = runCrawl({QStringLiteral("--quiet"), QStringLiteral("--stay-in-path"), QStringLiteral("--txt"),
                                   path("l.txt"), QString::fromStdString(m_server.url("/docs/"))});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string list = readFile(path("l.txt"));
    EXPECT_NE(list.find(m_server.url("/docs/a.html")), std::string::npos);
    EXPECT_EQ(list.find("other.html"), std::string::npos);
}

// A start URL without a scheme is refused with exit code 2, the usage-error code also used in the
// tests below.
TEST_F(TarnwickCrawl, RefusedStartUrlIsAUsageError)
{
    const CrawlRun run = runCrawl({QStringLiteral("example.org/")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("Url is not valid! It must begin with http or https"), std::string::npos) << run.err;
}

TEST_F(TarnwickCrawl, AnUnwritableOutputFailsButTheOthersAreWritten)
{
    m_server.setPage("/", "<title>x</title>");
    // A name the file system refuses only when the file is made, after the crawl.
    const QString bad = path((std::string(300, 'x') + ".xml").c_str());
    const CrawlRun run = runCrawl({QStringLiteral("--quiet"), QStringLiteral("--xml"), bad, QStringLiteral("--txt"),
                                   path("l.txt"), QString::fromStdString(m_server.url("/"))});
    // Exit code 1, unlike the usage errors with 2, marks a failure that only shows when the
    // outputs are written after the crawl.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Cannot create file \"" + bad.toStdString() + "\""), std::string::npos) << run.err;
    // The text list is still written in full: one URL followed by CR LF.
    EXPECT_EQ(readFile(path("l.txt")), m_server.url("/") + "\r\n");
}

// Each case names outputs that cannot be written. Each must exit with 2 and print the given first
// line, and no case may make any request to the server.
TEST_F(TarnwickCrawl, OutputsThatCannotBeWrittenAreRefusedBeforeTheCrawl)
{
    m_server.setPage("/", "<title>x</title>");
    // "plain" is a file, so a path beneath it fails with "Not a directory".
    std::ofstream(path("plain").toStdString()) << "a file, not a folder";
    struct Case {
        QStringList outputs;
        std::string message;
    } const cases[] = {
        {{QStringLiteral("--xml"), path("missing-folder/s.xml")},
         "tarnwick-crawl: cannot write " + path("missing-folder/s.xml").toStdString() + ": No such file or directory"},
        {{QStringLiteral("--csv"), path("plain/c.csv")},
         "tarnwick-crawl: cannot write " + path("plain/c.csv").toStdString() + ": Not a directory"},
        {{QStringLiteral("--report"), m_dir.path()},
         "tarnwick-crawl: cannot write " + m_dir.path().toStdString() + ": Is a directory"},
        {{QStringLiteral("--xml"), path("s.xml"), QStringLiteral("--txt"), path("./s.xml")},
         "tarnwick-crawl: " + path("./s.xml").toStdString() + " is given for two outputs"},
    };
    // The last case spells one file two ways, s.xml and ./s.xml, and the tool must see them as the
    // same output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CrawlRun run = runCrawl(QStringList{QStringLiteral("--quiet")} + c.outputs
                                      + QStringList{QString::fromStdString(m_server.url("/"))});
        EXPECT_EQ(run.exitCode, 2);
        // Only the first line of standard error is compared, so more lines may follow it.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    }
    EXPECT_EQ(m_server.requestCount(), 0u) << "no crawl is started for outputs that would be lost";
}

// Leading spaces and a trailing space and tab are trimmed from the first line, and the second
// line, blank after trimming, gives no URL.
TEST_F(TarnwickCrawl, ListLinesAreTrimmedLikeTheStartUrl)
{
    m_server.setPage("/a", "a");
    std::ofstream(path("list.txt").toStdString(), std::ios::binary) << "  " << m_server.url("/a") << " \t\r\n \r\n";
    const CrawlRun run = runCrawl({QStringLiteral("--quiet"), QStringLiteral("--list"), path("list.txt"),
                                   QStringLiteral("--txt"), path("l.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(path("l.txt")), m_server.url("/a") + "\r\n");
}

TEST_F(TarnwickCrawl, InterruptAbortsTheScanAndStillWritesTheOutputs)
{
    m_server.setPage("/", "<a href=\"/slow\">slow</a>");
    TestReply never;
    // The delay is longer than the 20 second wait below, so /slow is still open when the signal
    // comes.
    never.delayMs = 60000; // accepts and never answers within the test
    m_server.setReply("/slow", never);

    QProcess process;
    process.start(
        QStringLiteral(TARNWICK_CRAWL_PATH),
        {QStringLiteral("--quiet"), QStringLiteral("--csv"), path("c.csv"), QString::fromStdString(m_server.url("/"))});
    ASSERT_TRUE(process.waitForStarted());
    // Polls every 25 ms for at most 200 rounds, about 5 seconds, until both the start page and
    // /slow have been requested.
    for (int i = 0; i < 200 && m_server.requestCount() < 2; ++i)
        QThread::msleep(25);
    ASSERT_EQ(m_server.requestCount(), 2u);
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(20000));
    // 130 is 128 plus SIGINT's number 2, the usual exit code after an interrupt.
    EXPECT_EQ(process.exitCode(), 130);
    // The start page completed before the interrupt; the request in flight leaves no row.
    EXPECT_EQ(csvDataRows(readFile(path("c.csv"))), 1);
}
