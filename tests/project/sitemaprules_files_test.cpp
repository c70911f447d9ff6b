// What the files say about pages the sitemap rules left out: the report's facts block (readable
// by the nine-line reader, restored by ours), the CSV's tenth column, the exports that skip those
// pages, and the Last Modified tag taken from the server.
#include "project/csvexport.h"
#include "project/htmlsitemap.h"
#include "project/reportfile.h"
#include "project/sitemaptags.h"
#include "project/xmlsitemap.h"

#include "projectfixture.h"

namespace {

class RuleFiles : public RowsFixture {
protected:
    // Three pages: one plain, one noindex with a server date, one blocked by robots.txt.
    void fillWithFacts()
    {
        fill({TestRow("http://s.test/", 200, "text/html", "Home").tags("2024-03-05", "daily", "0.5"),
              TestRow("http://s.test/hidden", 200, "text/html", "Hidden").tags("2023-02-01", "daily", "0.5"),
              TestRow("http://s.test/private/", 0, "").tags("2024-03-05", "daily", "0.5")});
        // serverLastModified is an integer of the form yyyymmdd. Together with leftOutReason it
        // gives row 1 two fact lines.
        rows[1].leftOutReason = "noindex (robots meta tag)";
        rows[1].serverLastModified = 20230201;
        // reason is a normal row field written among the nine lines, while leftOutReason goes into
        // the facts block.
        rows[2].reason = "Blocked by robots.txt";
        rows[2].leftOutReason = "Blocked by robots.txt";
    }

    std::string saveReport() const
    {
        // Fixed values (pages-in-sitemap 1, default settings) make every save produce the same
        // trailer, so reloads can be compared with it.
        return buildReportText(rows, lines, ReportValues{"http://s.test/", 1}, ProjectSettings());
    }

    static std::vector<std::string> linesOf(const std::string& text)
    {
        const auto views = splitLines(text);
        return {views.begin(), views.end()};
    }
};

// The report reader every older program has: the trailer by its keys from the end, then nine
// lines per row from the top, and nothing else.
struct NineLineReport {
    std::string startUrl;
    int32_t pagesCount = 0;
    std::vector<std::vector<std::string>> rows;
};

NineLineReport readAsNineLineReport(const std::vector<std::string>& fileLines)
{
    std::vector<std::string_view> views(fileLines.begin(), fileLines.end());
    NineLineReport report;
    // value_or("?") and -1 mark a missing key, so a test can tell a missing key apart from an
    // empty value.
    report.startUrl = findReportValue("Start URL", views).value_or("?");
    report.pagesCount = parseReportInteger(findReportValue("pagescount", views).value_or("")).value_or(-1);
    const int32_t count = parseReportInteger(findReportValue("Number of URLs", views).value_or("")).value_or(-1);
    // Reads count times nine lines from the top, so lines after the rows, such as the facts block,
    // are never looked at.
    for (int32_t i = 0; i < count; ++i)
        report.rows.emplace_back(fileLines.begin() + i * 9, fileLines.begin() + i * 9 + 9);
    return report;
}

} // namespace

TEST_F(RuleFiles, AReportWithFactsKeepsItsRowsAndTrailerWhereTheNineLineReaderLooks)
{
    fillWithFacts();
    const std::vector<std::string> fileLines = linesOf(saveReport());
    // 3 rows of nine lines, 3 fact lines, 1 facts count line and 8 trailer lines give 39.
    ASSERT_EQ(fileLines.size(), 27u + 3u + 1u + 8u);
    // Fact lines follow the rows as row:key=value, with 1-based row numbers. The count line
    // follows them, then the trailer.
    EXPECT_EQ(std::vector<std::string>(fileLines.begin() + 27, fileLines.begin() + 32),
              (std::vector<std::string>{"2:server-date=2023-02-01", "2:left-out=noindex (robots meta tag)",
                                        "3:left-out=Blocked by robots.txt", "Sitemap facts:3", "Pagescount:1"}))
        << "a row can have two facts; the count is of lines";

    // The nine-line reader still finds the start URL, the page count and all three rows unchanged,
    // because facts sit only between the rows and the trailer.
    const NineLineReport old = readAsNineLineReport(fileLines);
    EXPECT_EQ(old.startUrl, "http://s.test/");
    EXPECT_EQ(old.pagesCount, 1);
    ASSERT_EQ(old.rows.size(), 3u);
    EXPECT_EQ(old.rows[1],
              (std::vector<std::string>{"http://s.test/hidden", "Hidden", "text/html", "200", "OK", "", "2023-02-01",
                                        "daily", "0.5"}));
    EXPECT_EQ(old.rows[2][4], "Blocked by robots.txt");

    const std::vector<std::string_view> views(fileLines.begin(), fileLines.end());
    // Keys in other cases and with or without a colon are still found, with the facts block above
    // the trailer.
    const std::pair<const char*, const char*> trailer[]
        = {{"maxthreads", "7"}, {"filter", ""}, {"Use filter:", "0"}, {"MaxLength", "2000"}, {"Use MaxLength:", "0"}};
    for (const auto& [key, value] : trailer) {
        SCOPED_TRACE(key);
        EXPECT_EQ(findReportValue(key, views), value);
    }
}

TEST_F(RuleFiles, OurReaderRestoresEveryFact)
{
    fillWithFacts();
    RowTable loaded;
    ReportValues values;
    ProjectSettings settings;
    std::vector<int32_t> loadedLines;
    ReportLoadHooks hooks;
    // Facts come after all rows in the file, yet each row already has its leftOutReason when
    // added. So lines are added only once the facts are read.
    hooks.addLine = [&](int32_t row) {
        // A line is added with its row complete, facts included.
        EXPECT_EQ(loaded[row].leftOutReason, rows[row].leftOutReason);
        loadedLines.push_back(row);
    };
    ASSERT_EQ(loadReportText(saveReport(), loaded, values, settings, hooks), 3);
    EXPECT_EQ(loadedLines, (std::vector<int32_t>{0, 1, 2}));
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded[i].url, rows[i].url);
        EXPECT_EQ(loaded[i].priority, rows[i].priority);
        EXPECT_EQ(loaded[i].leftOutReason, rows[i].leftOutReason);
        EXPECT_EQ(loaded[i].serverLastModified, rows[i].serverLastModified);
    }
    EXPECT_EQ(values.pagesInSitemap, 1);
    // Saving the loaded table again gives identical text, facts included.
    EXPECT_EQ(saveReport(), buildReportText(loaded, loadedLines, values, ProjectSettings())) << "saved again unchanged";
}

TEST_F(RuleFiles, FactsFollowTheGridOrderAndOddFactLinesArePassedOver)
{
    fillWithFacts();
    // Row 2 is written first, so its fact refers to file row 1.
    lines = {2, 0, 1};
    std::vector<std::string> fileLines = linesOf(saveReport());
    EXPECT_EQ(fileLines[27], "1:left-out=Blocked by robots.txt") << "row numbers count the file's rows";
    // Facts a later program may add, and broken lines, leave the rest readable.
    fileLines.insert(fileLines.begin() + 28,
                     {"2:colour=blue", "x:left-out=bad number", "9:left-out=no such row", "no colon or equals"});
    // After the four inserted lines the count line moves from index 30 to 34. It now counts 3 + 4
    // = 7 fact lines.
    fileLines[27 + 3 + 4] = "Sitemap facts:7";
    std::string text;
    for (const std::string& line : fileLines)
        appendLine(text, line);

    RowTable loaded;
    ReportValues values;
    ProjectSettings settings;
    ASSERT_EQ(loadReportText(text, loaded, values, settings, {}), 3);
    // Loaded rows follow file order. loaded[0] is the blocked row, loaded[1] the plain one and
    // loaded[2] the noindex row with its server date.
    EXPECT_EQ(loaded[0].leftOutReason, "Blocked by robots.txt");
    EXPECT_EQ(loaded[1].leftOutReason, "");
    EXPECT_EQ(loaded[2].leftOutReason, "noindex (robots meta tag)");
    EXPECT_EQ(loaded[2].serverLastModified, 20230201);
}

TEST_F(RuleFiles, ACountBeyondTheRowsStopsAtTheFacts)
{
    fillWithFacts();
    std::vector<std::string> fileLines = linesOf(saveReport());
    // The URL count is the third trailer line, so with eight trailer lines it sits at size - 6.
    fileLines[fileLines.size() - 6] = "Number of URLs:4";
    std::string text;
    for (const std::string& line : fileLines)
        appendLine(text, line);
    RowTable loaded;
    ReportValues values;
    ProjectSettings settings;
    try {
        loadReportText(text, loaded, values, settings, {});
        FAIL() << "no error";
    } catch (const ReportError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (27)") << "the fact lines are not read as a row";
    }
    EXPECT_EQ(loaded.rowCount(), 3);
}

TEST_F(RuleFiles, TheCsvHasATenthColumnOnlyWhenARowWasLeftOut)
{
    const std::string nineCaptions = "\"URL\",\"Page Title\",\"Type\",\"Status\",\"Reason\",\"Redirected to\","
                                     "\"Last Modified\",\"Change Frequency\",\"Priority\"";
    fill({TestRow("http://s.test/")});
    // A server date alone adds no tenth column. Empty tags still give empty quoted fields.
    rows[0].serverLastModified = 20240305; // a server date alone leaves nothing out
    EXPECT_EQ(buildCsvText(rows, lines),
              nineCaptions + "\r\n\"http://s.test/\",\"\",\"text/html\",\"200\",\"OK\",\"\",\"\",\"\",\"\"\r\n");

    fillWithFacts();
    // A caption line plus one line per row. Once any row is left out, every line gains a tenth
    // field, empty for rows that were kept.
    const std::vector<std::string> csvLines = linesOf(buildCsvText(rows, lines));
    ASSERT_EQ(csvLines.size(), 4u);
    EXPECT_EQ(csvLines[0], nineCaptions + ",\"Left out of sitemap\"");
    EXPECT_EQ(csvLines[1],
              "\"http://s.test/\",\"Home\",\"text/html\",\"200\",\"OK\",\"\",\"2024-03-05\",\"daily\",\"0.5\",\"\"");
    EXPECT_EQ(csvLines[2].substr(csvLines[2].rfind(",\"")), ",\"noindex (robots meta tag)\"");
    EXPECT_EQ(csvLines[3].substr(csvLines[3].rfind(",\"")), ",\"Blocked by robots.txt\"");
}

TEST_F(RuleFiles, EveryExportLeavesOutWhatTheRulesLeftOut)
{
    fillWithFacts();
    // Row 1 is left out for another reason and row 2 is blocked, so only the first row may appear
    // in any export.
    rows[1].leftOutReason = "Canonical URL: http://s.test/";
    EXPECT_EQ(countSitemapPages(rows, lines), 1);
    EXPECT_EQ(collectSitemapRows(rows, lines, SitemapField::Url), std::vector<std::string>{"http://s.test/"});
    EXPECT_EQ(buildUrlList(rows, lines), "http://s.test/\r\n");
    const std::string xml = buildXmlSitemap(rows, lines);
    EXPECT_NE(xml.find("<loc>http://s.test/</loc>"), std::string::npos);
    EXPECT_EQ(xml.find("hidden"), std::string::npos);
    EXPECT_EQ(buildHtmlSitemap(rows, lines, true, "1.1.2024").find("Hidden"), std::string::npos);
    EXPECT_EQ(planXmlSitemap(rows, lines).pages, 1);
}

TEST_F(RuleFiles, TheServerDateIsStampedAndAppliedWhereARowHasOne)
{
    // The defaults take a year, month and day. stampRowTags prefers a row's stored server date
    // over the default date, written as yyyy-mm-dd.
    TagSettings tags = TagSettings::defaults(2024, 3, 5);
    ResultRow stamped;
    stamped.serverLastModified = 20230201;
    stampRowTags(tags, stamped);
    EXPECT_EQ(stamped.lastModified, "2023-02-01");
    // With the tag unticked the field is cleared, even though a server date is stored.
    tags.lastModifiedOn = false;
    stampRowTags(tags, stamped);
    EXPECT_EQ(stamped.lastModified, "") << "an unticked tag stays empty";
    tags.lastModifiedOn = true;

    fill({TestRow("http://s.test/kept"), TestRow("http://s.test/header"), TestRow("http://s.test/none")});
    rows[0].serverLastModified = 20230201;
    // Row 1 has no stored date but its received header carries Last-Modified. Row 2's header has
    // none.
    rows[1].receivedHeader = "HTTP/1.1 200 OK\r\nLast-Modified: Sat, 01 Jun 2024 12:00:00 GMT";
    rows[2].receivedHeader = "HTTP/1.1 200 OK";
    // Nothing is selected. Since selectedRowsOnly is off by default, every row is changed.
    const std::vector<uint8_t> selected(3, 0);
    bool modified = false;
    struct Row {
        bool fromServer;
        std::vector<std::string> dates;
    } const cases[] = {
        {false, {"2025-01-01", "2025-01-01", "2025-01-01"}},
        {true, {"2023-02-01", "2024-06-01", "2025-01-01"}},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(c.fromServer);
        applyTagToRows(kTagLastMod, "2025-01-01", tags, rows, lines, selected, modified, c.fromServer);
        EXPECT_EQ((std::vector<std::string>{rows[0].lastModified, rows[1].lastModified, rows[2].lastModified}),
                  c.dates);
    }
    EXPECT_EQ(rows[1].serverLastModified, 20240601) << "a date read from the header is kept as a fact";
    // Priority has no server value, so fromServer changes nothing and the given value is written.
    applyTagToRows(kTagPriority, "0.9", tags, rows, lines, selected, modified, true);
    EXPECT_EQ(rows[0].priority, "0.9") << "the other tags know no server value";
}
