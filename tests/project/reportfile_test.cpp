/*
 * Checks the report text that buildReportText writes and loadReportText reads back: nine lines per
 * row in display order, then an eight-line trailer of key:value settings. ReportTest fills a grid
 * through RowsFixture and saves it with its own values and settings. It loads into a separate
 * table, values and settings, so saved and loaded state never mix. The load hooks let a test see
 * when rows begin and each line as it is added. Other tests cover the trailer lookup by key, the
 * integer and truth parsing behind it, partial failures that keep earlier rows, and the status
 * texts shown after opening.
 */
#include "project/reportfile.h"

#include "projectfixture.h"

namespace {

class ReportTest : public RowsFixture {
protected:
    // Reads text into a fresh table; the lines added go to loadedLines.
    int32_t load(std::string_view text)
    {
        loadedLines.clear();
        // Every addLine asserts that beforeRows ran first, so a loader that reported a row before
        // resetting the table fails here.
        bool resetSeen = false;
        ReportLoadHooks hooks;
        hooks.beforeRows = [&] { resetSeen = true; };
        hooks.addLine = [&](int32_t row) {
            EXPECT_TRUE(resetSeen);
            loadedLines.push_back(row);
        };
        // Returns the row count from the loader. The table, values and settings it fills are the
        // loaded* members, never the ones save() reads.
        return loadReportText(text, loaded, loadedValues, loadedSettings, hooks);
    }

    std::string save() const { return buildReportText(rows, lines, values, settings); }

    // Copies the views from splitLines into owned strings, so tests can edit single lines and
    // rejoin them after the source text is gone.
    static std::vector<std::string> linesOf(const std::string& text)
    {
        const auto views = splitLines(text);
        return {views.begin(), views.end()};
    }

    static std::string join(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            appendLine(text, line);
        return text;
    }

    // A pages-in-sitemap count of 1, which the trailer writes as Pagescount:1.
    ReportValues values{"http://site.test/", 1};
    ProjectSettings settings;
    RowTable loaded;
    ReportValues loadedValues;
    ProjectSettings loadedSettings;
    std::vector<int32_t> loadedLines;
};

TEST_F(ReportTest, TwoRowsGiveNineLinesEachAndTheTrailer)
{
    fill({TestRow("http://site.test/", 200, "text/html", "Home").tags("2024-03-05", "daily", "0.5"),
          TestRow("http://site.test/x.png", 404, "image/png")});
    const std::string text = save();
    const auto fileLines = linesOf(text);
    // Two rows of nine lines plus the eight trailer lines: 2 * 9 + 8 = 26.
    ASSERT_EQ(fileLines.size(), 26u);
    size_t crlf = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++crlf;
    // Twenty-six CRLF pairs for 26 lines, and the text ends in one, so every line including the
    // last is CRLF-terminated.
    EXPECT_EQ(crlf, 26u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Field order in a row: url, title, type, status, reason, redirect target, last modified,
    // change frequency, priority.
    EXPECT_EQ(std::vector<std::string>(fileLines.begin(), fileLines.begin() + 9),
              (std::vector<std::string>{"http://site.test/", "Home", "text/html", "200", "OK", "", "2024-03-05",
                                        "daily", "0.5"}));
    // Index 12 is 9 + 3, the status line of the second row.
    EXPECT_EQ(fileLines[12], "404");
    // The trailer starts at index 18. With default settings it holds Maxthreads 7, an empty
    // filter, both use flags 0 and a MaxLength of 2000.
    EXPECT_EQ(
        std::vector<std::string>(fileLines.begin() + 18, fileLines.end()),
        (std::vector<std::string>{"Pagescount:1", "Start URL:http://site.test/", "Number of URLs:2", "Maxthreads:7",
                                  "Filter:", "Use Filter:0", "MaxLength:2000", "Use MaxLength:0"}));
}

TEST_F(ReportTest, BlankGridSavesOnlyTheTrailer)
{
    const auto fileLines = linesOf(save());
    // With no rows only the trailer remains, and its third line gives the URL count.
    ASSERT_EQ(fileLines.size(), 8u);
    EXPECT_EQ(fileLines[2], "Number of URLs:0");
}

TEST_F(ReportTest, RoundTripRestoresRowsInOrderAndSettings)
{
    fill({TestRow("http://site.test/b", 301), TestRow("http://site.test/a", 200, "text/html", "filter: not a key"),
          TestRow("http://site.test/c", 999, "application/zip")});
    // The file is written in the order of lines. On load the rows come back numbered 0, 1, 2 in
    // file order, so loaded[0] is the row saved from index 2.
    lines = {2, 0, 1};             // a sorted grid: the file keeps display order
    settings.connectionsIndex = 5; // 10 connections
    settings.exclusions = {"a", "b"};
    settings.exclusionsOn = true;
    settings.maxLength = 300;
    settings.maxLengthOn = true;
    values = {"http://site.test/start", 87};
    const std::string text = save();
    // Maxthreads stores the index, not the connection count. Each filter entry is followed by
    // <line>, and a ticked box is saved as -1.
    EXPECT_NE(text.find("\r\nMaxthreads:5\r\nFilter:a<line>b<line>\r\nUse Filter:-1\r\n"), std::string::npos);

    EXPECT_EQ(load(text), 3);
    EXPECT_EQ(loadedLines, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(loaded[0].url, "http://site.test/c");
    EXPECT_EQ(loaded[0].status, 999);
    // Rows are read by position, so a title that looks like a trailer key stays a title.
    EXPECT_EQ(loaded[2].title, "filter: not a key");
    // Redirects and chainId are not in the file, so a loaded row gets "0" and 0.
    EXPECT_EQ(loaded[2].redirects, "0");
    EXPECT_EQ(loaded[2].chainId, 0);
    EXPECT_EQ(loadedValues.startUrl, "http://site.test/start");
    EXPECT_EQ(loadedValues.pagesInSitemap, 87);
    EXPECT_EQ(loadedSettings.connectionsIndex, 5);
    EXPECT_EQ(loadedSettings.connections(), 10);
    EXPECT_EQ(loadedSettings.exclusions, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(loadedSettings.exclusionsOn);
    EXPECT_EQ(loadedSettings.maxLength, 300);
    EXPECT_TRUE(loadedSettings.maxLengthOn);
}

TEST_F(ReportTest, LineBreaksInsideAFieldKeepTheLayout)
{
    // The title holds a CRLF pair, a lone CR and a lone LF.
    fill({TestRow("http://site.test/", 200, "text/html", "Line one\r\nline two\rthree\nfour"),
          TestRow("http://site.test/2")});
    TempFolder folder;
    const std::string path = folder.file("titles.sitemap");
    writeReportFile(path, rows, lines, values, settings);
    // Still 26 lines, so none of the breaks split a field. The reloaded title at 191 shows each CR
    // and each LF became one space, giving two spaces for the CRLF pair.
    ASSERT_EQ(linesOf(readBytes(path)).size(), 26u);

    ReportLoadHooks hooks;
    EXPECT_EQ(readReportFile(path, loaded, loadedValues, loadedSettings, hooks), 2);
    EXPECT_EQ(loaded[0].title, "Line one  line two three four");
    EXPECT_EQ(loaded[1].url, "http://site.test/2");
}

TEST_F(ReportTest, ALastRowThatReadsLikeAFactsBlockIsStillARow)
{
    // The line above the trailer is the last row's priority; only a block this program wrote
    // after the rows counts as facts.
    for (const char* priority : {"Sitemap facts:0", "Sitemap facts:2"}) {
        SCOPED_TRACE(priority);
        // The change frequency imitates a fact line and the priority imitates the facts count
        // line. Loading must keep both as plain fields, leave leftOutReason empty and save back to
        // identical text.
        fill({TestRow("http://site.test/", 200, "text/html", "Home")
                  .tags("2026-0=2026-02-28", "2:left-out=x", priority)});
        const std::string text = save();
        ASSERT_EQ(load(text), 1);
        EXPECT_EQ(loaded[0].changeFrequency, "2:left-out=x");
        EXPECT_EQ(loaded[0].priority, priority);
        EXPECT_EQ(loaded[0].leftOutReason, "");
        EXPECT_EQ(buildReportText(loaded, loadedLines, loadedValues, loadedSettings), text);
    }
}

TEST_F(ReportTest, TrailerWithoutMaxLengthKeepsThoseSettings)
{
    fill({TestRow("http://site.test/")});
    settings.exclusions = {"x"};
    auto fileLines = linesOf(save());
    // Drops the last two lines, MaxLength and Use MaxLength. The filter is still read, while the
    // two missing settings keep the values they held before loading (77 and true).
    fileLines.resize(fileLines.size() - 2);
    loadedSettings.maxLength = 77;
    loadedSettings.maxLengthOn = true;
    EXPECT_EQ(load(join(fileLines)), 1);
    EXPECT_EQ(loadedSettings.exclusions, (std::vector<std::string>{"x"}));
    EXPECT_EQ(loadedSettings.maxLength, 77);
    EXPECT_TRUE(loadedSettings.maxLengthOn);
}

TEST_F(ReportTest, SettingsPartStopsAtTheFirstFailure)
{
    fill({TestRow("http://site.test/")});
    auto fileLines = linesOf(save());
    // With one row the trailer starts at index 9, so index 12 is Maxthreads.
    fileLines[12] = "Maxthreads:12"; // past the end of the connections list
    loadedSettings.connectionsIndex = 2;
    loadedSettings.exclusions = {"kept"};
    // The bad setting throws nothing and the row still loads. Values read before it are kept, and
    // settings from it onward keep their earlier values.
    EXPECT_EQ(load(join(fileLines)), 1);
    EXPECT_EQ(loadedValues.pagesInSitemap, 1); // taken before the failure
    EXPECT_EQ(loadedSettings.connectionsIndex, 2);
    EXPECT_EQ(loadedSettings.exclusions, (std::vector<std::string>{"kept"}));
}

TEST_F(ReportTest, RowErrorsKeepTheRowsBeforeThem)
{
    fill({TestRow("http://site.test/1"), TestRow("http://site.test/2")});
    struct Case {
        const char* name;
        int line; // line to change, -1 for the count
        const char* text;
        const char* message;
        int32_t kept;
    } cases[] = {
        {"count beyond the rows", 20, "Number of URLs:3", "List index out of bounds (18)", 2},
        {"status not a number", 12, "4o4", "'4o4' is not a valid integer value", 1},
        {"empty status", 12, "", "'' is not a valid integer value", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fileLines = linesOf(save());
        fileLines[static_cast<size_t>(c.line)] = c.text;
        try {
            load(join(fileLines));
            FAIL() << "no error";
        } catch (const ReportError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        ASSERT_EQ(loaded.rowCount(), c.kept);
        ASSERT_EQ(loadedLines.size(), static_cast<size_t>(c.kept));
        EXPECT_EQ(loaded[c.kept - 1].url, "http://site.test/" + std::to_string(c.kept));
        EXPECT_TRUE(loaded[c.kept].url.empty()); // the row being read is not left half-filled
    }
}

TEST_F(ReportTest, FileThatIsNotAReport)
{
    loadedValues.startUrl = "http://before.test/";
    // Twenty-five lines that are neither rows nor trailer. No row is loaded and the count is 0.
    std::vector<std::string> text(25, "just some text");
    EXPECT_EQ(load(join(text)), 0);
    EXPECT_EQ(loadedValues.startUrl, ""); // 20 lines or more: an empty value, not a failure
    EXPECT_TRUE(loadedLines.empty());

    loadedValues.startUrl = "http://before.test/";
    // With only 5 lines the lookup for a missing key fails, so startUrl keeps its earlier value
    // instead of becoming empty.
    text.resize(5);
    EXPECT_EQ(load(join(text)), 0);
    EXPECT_EQ(loadedValues.startUrl, "http://before.test/");
}

TEST_F(ReportTest, OpenFailureChangesNothing)
{
    TempFolder folder;
    fill({TestRow("http://site.test/")});
    values.startUrl = "unchanged";
    bool touched = false;
    ReportLoadHooks hooks;
    hooks.beforeRows = [&] { touched = true; };
    // A missing file throws FileError before beforeRows runs, so the table and values passed in
    // stay as they were.
    EXPECT_THROW(readReportFile(folder.file("missing.sitemap"), rows, values, settings, hooks), FileError);
    EXPECT_FALSE(touched);
    EXPECT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(values.startUrl, "unchanged");
}

TEST(FindReportValueTest, Lookup)
{
    std::vector<std::string_view> lines(20, "row text");
    // The lookup returns the value on index 19, not this line at index 0.
    lines[0] = "Start URL:too far back";
    lines[15] = "Filter:a<line>";
    lines[16] = "Use Filter:-1";
    lines[17] = "MaxLength:2000";
    lines[18] = "Use MaxLength:0";
    lines[19] = "Start URL:http://x.test/a:b";
    // The key is matched without regard to case, and a trailing colon in the key is optional.
    EXPECT_EQ(findReportValue("filter", lines), "a<line>");
    EXPECT_EQ(findReportValue("USE FILTER:", lines), "-1");
    EXPECT_EQ(findReportValue("MaxLength", lines), "2000");
    // The value is everything after the first colon, so later colons in the value are kept.
    EXPECT_EQ(findReportValue("start url", lines), "http://x.test/a:b");
    // The lines at index 1 to 14 start with "row" but have no colon, and the lookup gives an empty
    // value.
    EXPECT_EQ(findReportValue("row", lines), ""); // no colon
    EXPECT_EQ(findReportValue("pagescount", lines), "");

    lines.erase(lines.begin()); // 19 lines: a missing key fails the lookup
    EXPECT_EQ(findReportValue("pagescount", lines), std::nullopt);
    EXPECT_EQ(findReportValue("filter", lines), "a<line>");
}

TEST(ReportConversionTest, IntegersAndTruthValues)
{
    // The integer parser takes an optional minus and digits within int32 only. The truth parser
    // takes any such integer (zero false, other values true) or the words true and false in any
    // case.
    struct Case {
        const char* text;
        std::optional<int32_t> number;
        std::optional<bool> truth;
    } cases[] = {
        {"0", 0, false},
        {"-1", -1, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", std::nullopt, std::nullopt}, // out of range
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt}, // no blanks
        {"+1", std::nullopt, std::nullopt},
        {"TRUE", std::nullopt, true},
        {"false", std::nullopt, false},
        {"yes", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseReportInteger(c.text), c.number);
        EXPECT_EQ(parseReportBool(c.text), c.truth);
    }
}

TEST(ReportStatusPanelsTest, AfterOpening)
{
    // The finished panel repeats the URL count and adds the pages-in-sitemap count; the status
    // comes from the given state.
    const ReportStatusPanels panels = reportStatusPanels(120, 87, kShowingReport);
    EXPECT_EQ(panels.urls, "URLs: 120");
    EXPECT_EQ(panels.finished, "Finished URLs:120  Pages in sitemap:87");
    EXPECT_EQ(panels.status, "Status: Showing Report");
}

} // namespace
