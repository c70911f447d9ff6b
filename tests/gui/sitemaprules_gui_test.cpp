// The sitemap rules in the desktop program: the "Sitemap rules" group of the settings dialog and
// its preferences, the "from server" box of the tag panel, the grid's "Left out of sitemap"
// column, and a crawl that obeys robots.txt.
#include "guifixture.h"

#include "app/crawlerpanelwidget.h"
#include "app/urltagswidget.h"
#include "base/readfile.h"
#include "project/reportfile.h"
#include "settings/settingsdialog.h"
#include "tests/support/testwebserver.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

struct ReportRow {
    std::string path;
    std::string leftOut;
    int32_t serverDate = 0;
};

class RulesGuiTest : public GuiTest {
protected:
    // Every row is written as a 200 OK text/html page whose own last-modified is 2020-01-01, so
    // only the path, left-out reason and server date differ between rows.
    std::string writeReport(const std::vector<ReportRow>& reportRows)
    {
        RowTable rows;
        std::vector<int32_t> lines;
        for (const ReportRow& reportRow : reportRows) {
            ResultRow& row = rows.beginAppend();
            row.url = "http://127.0.0.1" + reportRow.path;
            row.contentType = "text/html";
            row.status = 200;
            row.reason = "OK";
            row.lastModified = "2020-01-01";
            row.leftOutReason = reportRow.leftOut;
            row.serverLastModified = reportRow.serverDate;
            // The index commitAppend returns is collected so writeReportFile receives the lines in
            // the order they were appended.
            lines.push_back(rows.commitAppend());
        }
        // The counter gives each call its own file (rows1.sitemap, rows2.sitemap, ...), so a
        // second report in the same test does not overwrite the one already opened.
        const std::string name = (folder() / ("rows" + std::to_string(++m_reports) + ".sitemap")).string();
        writeReportFile(name, rows, lines, ReportValues{"http://127.0.0.1/", 1}, ProjectSettings{});
        return name;
    }

    void openReport(MainWindow& w, const std::string& name)
    {
        // The file name is queued as the answer to the next file prompt before the menu action
        // that asks for it is triggered.
        prompts.fileNames = {name};
        w.reportMenu()->actions()[0]->trigger();
        EXPECT_TRUE(waitForLines(w));
    }

    std::string cell(MainWindow& w, int line, GridColumn column)
    {
        return w.grid().cellText(line, columnIndex(column));
    }
    // Reads the grid widget's hidden flag for the column, not the cells, so it tests what the user
    // sees.
    bool leftOutColumnShown(MainWindow& w)
    {
        return !w.gridWidget()->isColumnHidden(columnIndex(GridColumn::LeftOutOfSitemap));
    }

    // Read byte for byte so the test can pin the exact line endings and key order.
    std::string preferencesFile() const { return readWholeFile((folder() / "preferences.dat").string()); }

private:
    int m_reports = 0;
};

} // namespace

TEST_F(RulesGuiTest, TheRulesGroupIsKeptInThePreferencesAndOnlyWhileARuleIsOn)
{
    MainWindow& w = makeWindow();
    SettingsDialog* dialog = w.settingsDialog();
    const auto groups = dialog->findChildren<QGroupBox*>();
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
                            [](const QGroupBox* g) { return g->title() == QStringLiteral("Sitemap rules"); }));
    for (QCheckBox* box :
         {dialog->serverDateBox(), dialog->obeyRobotsBox(), dialog->skipNoindexBox(), dialog->skipNoncanonicalBox()})
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();

    // The zero-delay timer is queued before showSettingsDialog, so the click fires once the dialog
    // is being shown and closes it with OK.
    QTimer::singleShot(0, dialog, [&] { dialog->okButton()->click(); });
    w.showSettingsDialog();
    // OK with every rule still off must not create preferences.dat.
    EXPECT_FALSE(std::filesystem::exists(folder() / "preferences.dat")) << "with every rule off nothing new is written";

    QTimer::singleShot(0, dialog, [&] {
        dialog->serverDateBox()->setChecked(true);
        dialog->obeyRobotsBox()->setChecked(true);
        dialog->okButton()->click();
    });
    w.showSettingsDialog();
    EXPECT_TRUE(w.settings().sitemapRules.obeyRobots);
    EXPECT_TRUE(w.settings().sitemapRules.lastModifiedFromServer);
    EXPECT_TRUE(w.tagsPanel()->fromServerBox()->isChecked()) << "the panel's box is the same setting";
    // Only the two ticked rules are stored, each as -1, one per line ending in \r\n.
    EXPECT_EQ(preferencesFile(), "sitemap.lastmod-from-server=-1\r\nsitemap.robots=-1\r\n");

    // Like the exclusions, which no settings file holds either, the rules stay as left by Cancel.
    QTimer::singleShot(0, dialog, [&] {
        dialog->skipNoindexBox()->setChecked(true);
        dialog->cancelButton()->click();
    });
    w.showSettingsDialog();
    // The box ticked before Cancel is still on: Cancel does not undo it.
    EXPECT_TRUE(w.settings().sitemapRules.skipNoindex);

    // A new start reads them back.
    w.close();
    // The first window must have closed with exit code 0 before it is destroyed. A new window then
    // starts from preferences.dat alone.
    ASSERT_EQ(exitCodes, std::vector<int>{0});
    window.reset();
    MainWindow& again = makeWindow();
    EXPECT_TRUE(again.settingsDialog()->obeyRobotsBox()->isChecked());
    EXPECT_TRUE(again.settingsDialog()->skipNoindexBox()->isChecked());
    // Never ticked, so it must come back off.
    EXPECT_FALSE(again.settingsDialog()->skipNoncanonicalBox()->isChecked());
    EXPECT_TRUE(again.tagsPanel()->fromServerBox()->isChecked());
}

TEST_F(RulesGuiTest, FromServerWritesEachRowsServerDateWhereItHasOne)
{
    MainWindow& w = makeWindow();
    w.show();
    openReport(w, writeReport({{"/dated", "", 20230201}, {"/undated", "", 0}}));
    UrlTagsWidget* panel = w.tagsPanel();
    panel->datePicker()->setDate(QDate(2024, 3, 5));
    panel->applyLastModified(); // the calendar closes
    EXPECT_EQ(cell(w, 1, GridColumn::LastModified), "2024-03-05");

    // With the server's dates chosen, row 0 takes its server date 20230201 as 2023-02-01. Row 1
    // has server date 0 and keeps the picked 2024-03-05.
    panel->fromServerBox()->click();
    EXPECT_TRUE(w.settings().sitemapRules.lastModifiedFromServer);
    EXPECT_EQ(cell(w, 0, GridColumn::LastModified), "2023-02-01");
    EXPECT_EQ(cell(w, 1, GridColumn::LastModified), "2024-03-05");

    // Unticking puts the picked date back on row 0.
    panel->fromServerBox()->click();
    EXPECT_FALSE(w.settings().sitemapRules.lastModifiedFromServer);
    EXPECT_EQ(cell(w, 0, GridColumn::LastModified), "2024-03-05");

    // Unticked, the tag is empty; choosing the server's dates ticks it, as a new date would.
    panel->lastModifiedBox()->click();
    EXPECT_EQ(cell(w, 0, GridColumn::LastModified), "");
    panel->fromServerBox()->click();
    EXPECT_TRUE(panel->lastModifiedBox()->isChecked());
    EXPECT_EQ(cell(w, 0, GridColumn::LastModified), "2023-02-01");
    // Changing the date source marks the project as modified.
    EXPECT_TRUE(w.controller().data().projectModified);
}

TEST_F(RulesGuiTest, TheLeftOutColumnIsShownOnlyWhileALineHasAReason)
{
    MainWindow& w = makeWindow();
    w.show();
    EXPECT_FALSE(leftOutColumnShown(w));
    openReport(w, writeReport({{"/a", ""}, {"/b", "noindex (robots meta tag)"}}));
    EXPECT_TRUE(leftOutColumnShown(w));
    EXPECT_EQ(cell(w, 1, GridColumn::LeftOutOfSitemap), "noindex (robots meta tag)");
    // Both URLs count as finished, but /b has a left-out reason, so only one page counts toward
    // the sitemap.
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("Finished URLs:2  Pages in sitemap:1"));
    EXPECT_EQ(w.gridWidget()->model()->headerData(columnIndex(GridColumn::LeftOutOfSitemap), Qt::Horizontal).toString(),
              QStringLiteral("Left out of sitemap"));

    // A report whose rows all have empty reasons hides the column again.
    openReport(w, writeReport({{"/a", ""}}));
    EXPECT_FALSE(leftOutColumnShown(w));
}

TEST_F(RulesGuiTest, ACrawlThatObeysRobotsTxtShowsWhatItDidNotRequest)
{
    TestWebServer server;
    // "Disallow: /private" matches by prefix, so /private.html is blocked while / and /open.html
    // are not.
    server.setPage("/robots.txt", "User-agent: *\nDisallow: /private\n", "text/plain");
    server.setPage("/", R"(<a href="/open.html">o</a> <a href="/private.html">p</a>)");
    server.setPage("/open.html", "open");
    MainWindow& w = makeWindow();
    w.show();
    // The rule is set on the window's settings directly, without going through the dialog.
    w.settings().sitemapRules.obeyRobots = true;
    w.crawlerPanel()->startUrl()->setText(QString::fromStdString(server.url("/")));
    w.crawlerPanel()->startButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !prompts.messages.empty(); }));
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Tarnwick has finished!"});
    ASSERT_TRUE(waitForLines(w));

    // -1 makes the ASSERT_GE below fail if no line has the blocked URL.
    int blocked = -1;
    for (int line = 0; line < w.grid().lineCount(); ++line) {
        if (cell(w, line, GridColumn::Url) == server.url("/private.html"))
            blocked = line;
    }
    ASSERT_GE(blocked, 0);
    // Status 0 marks a URL that was never requested.
    EXPECT_EQ(cell(w, blocked, GridColumn::Status), "0");
    EXPECT_EQ(cell(w, blocked, GridColumn::Reason), "Blocked by robots.txt");
    EXPECT_EQ(cell(w, blocked, GridColumn::LeftOutOfSitemap), "Blocked by robots.txt");
    EXPECT_TRUE(leftOutColumnShown(w));
    // Three lines: /, /open.html and the blocked /private.html. The two fetched pages are the ones
    // counted in the sitemap.
    EXPECT_EQ(w.grid().lineCount(), 3);
    EXPECT_TRUE(w.statusPanel(1)->text().endsWith(QStringLiteral("Pages in sitemap:2")));
    // The server's request log proves the blocked page was never fetched.
    for (const TestRequestRecord& record : server.requests())
        EXPECT_NE(record.target, "/private.html");
}
