// The real main window crawling a site on the loopback test web server: Start, the finish
// message, the grid, menus during a scan, Abort, closing, the unsaved-changes prompt, sorting,
// the context menu, the raw-header window, reports, CSV and the start-up list.
#include "guifixture.h"

#include "app/crawlerpanelwidget.h"
#include "base/textlines.h"
#include "tests/support/testwebserver.h"
#include "view/rawheaderwindow.h"
#include "view/resultgridwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <fstream>

namespace {

// The message the scripted prompts record when a scan ends. waitFinished looks for it, and a test
// that scans twice counts how many times it appears.
constexpr const char* kFinished = "Tarnwick has finished!";

// Matches whole strings only through std::find, so a recorded message that merely contains the
// text does not count.
bool contains(const std::vector<std::string>& list, const std::string& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

// Each test gets its own loopback server and its own main window. SetUp fills the server with
// pages before any window exists, so a scan started from the window sees every page.
class CrawlFlowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The home page links to three URLs: a page, an image and a path the server has no page
        // for. A full crawl therefore yields four rows, and the tests expect the last one to
        // answer 404.
        server.setPage("/", R"(<html><head><title>Home</title></head><body>
            <a href="/a.html">a</a> <a href="/logo.png">logo</a> <a href="/missing">gone</a></body></html>)");
        server.setPage("/a.html", "<title>Page A</title><a href=\"/\">home</a>");
        // Three hundred bytes of filler served as image/png give one row a non-HTML type, which
        // the grid test expects to be coloured blue.
        server.setPage("/logo.png", std::string(300, 'x'), "image/png");
        // "/slow" answers a full 200 reply late. A one-second timeout expires before the reply
        // arrives, and a scan that includes this path is still running when the abort and close
        // tests act.
        server.setReply(
            "/slow",
            TestReply{TestWebServer::response(200, "OK", {"Content-Type: text/html"}, "late"), 0, 0, 4000, false});
    }

    // makeWindow stores the window in the fixture, so the reference stays valid until TearDown.
    // Showing the window is also what starts a start-up list scan, as
    // StartUpListIsScannedWhenTheWindowFirstShows checks.
    MainWindow& startWindow()
    {
        MainWindow& w = makeWindow();
        w.show();
        return w;
    }

    // Drives the panel as a user would: type the URL, then click. While a scan runs, the same
    // button is Abort, and with unsaved results the click prompts first.
    void start(MainWindow& w, const std::string& url)
    {
        w.crawlerPanel()->startUrl()->setText(QString::fromStdString(url));
        w.crawlerPanel()->startButton()->click();
    }

    // Pumps events for up to waitUntil's default of 15 seconds. It returns false instead of
    // failing, so callers wrap it in ASSERT_TRUE.
    bool waitFinished()
    {
        return waitUntil([this] { return contains(prompts.messages, kFinished); });
    }

    // Reads through the view's model, so row numbers follow the current sort, not the order in
    // which URLs were crawled.
    QString cell(MainWindow& w, int line, GridColumn column, int role = Qt::DisplayRole)
    {
        QAbstractItemModel* model = w.gridWidget()->model();
        return model->data(model->index(line, columnIndex(column)), role).toString();
    }

    // Returns one URL per model row, in view order, as display text.
    std::vector<std::string> urlsShown(MainWindow& w)
    {
        std::vector<std::string> urls;
        for (int line = 0; line < w.gridWidget()->model()->rowCount(); ++line)
            urls.push_back(cell(w, line, GridColumn::Url).toStdString());
        return urls;
    }

    // When the URL is absent, find yields end and this returns the row count, one past the last
    // row. Callers use the result as an index without checking it.
    int lineOf(MainWindow& w, const std::string& url)
    {
        const auto urls = urlsShown(w);
        return int(std::find(urls.begin(), urls.end(), url) - urls.begin());
    }

    TestWebServer server;
};

TEST_F(CrawlFlowTest, StartCrawlsTheSiteIntoTheGridWithMenusGreyedMeanwhile)
{
    MainWindow& w = startWindow();
    // start returns before the crawl ends, so the checks right after it see the scanning state:
    // the button reads Abort, saving and settings are greyed, and help stays usable.
    start(w, server.url("/"));
    EXPECT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Abort"));
    EXPECT_FALSE(w.saveSitemapMenu()->actions().first()->isEnabled());
    EXPECT_FALSE(w.settingsAction()->isEnabled());
    EXPECT_TRUE(w.helpMenu()->actions().first()->isEnabled());

    // Waits for the finish message; after it, the greyed entries come back.
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Start"));
    EXPECT_TRUE(w.saveSitemapMenu()->actions().first()->isEnabled());
    EXPECT_TRUE(w.settingsAction()->isEnabled());
    EXPECT_FALSE(w.grid().showsPlaceholder());
    // statusPanel(2) is the third status-bar panel, which carries the scan state.
    EXPECT_EQ(w.statusPanel(2)->text(), QStringLiteral("Status: Completed"));

    // The finish message can come before the view holds every row, because rows arrive in batches.
    // Waiting here keeps the grid reads below from seeing a partial model.
    ASSERT_TRUE(waitForLines(w));
    auto urls = urlsShown(w);
    // The crawl order is not fixed, so the URLs are sorted before they are compared with the four
    // expected addresses.
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls,
              (std::vector<std::string>{server.url("/"), server.url("/a.html"), server.url("/logo.png"),
                                        server.url("/missing")}));

    // Rows are found by URL because their positions depend on the crawl order.
    const int missing = lineOf(w, server.url("/missing"));
    const int logo = lineOf(w, server.url("/logo.png"));
    const int home = lineOf(w, server.url("/"));
    // The colours are wrapped in QVariant so they compare with what the model returns for
    // ForegroundRole.
    const QVariant red = QColor(255, 0, 0);
    const QVariant blue = QColor(0, 0, 255);
    EXPECT_EQ(cell(w, missing, GridColumn::Status), QStringLiteral("404"));
    EXPECT_EQ(w.gridWidget()->model()->data(w.gridWidget()->model()->index(missing, columnIndex(GridColumn::Status)),
                                            Qt::ForegroundRole),
              red);
    EXPECT_EQ(w.gridWidget()->model()->data(w.gridWidget()->model()->index(missing, columnIndex(GridColumn::Reason)),
                                            Qt::ForegroundRole),
              red);
    EXPECT_EQ(w.gridWidget()->model()->data(w.gridWidget()->model()->index(logo, columnIndex(GridColumn::Type)),
                                            Qt::ForegroundRole),
              blue);
    // A 200 row gets no foreground colour at all: the role yields an invalid QVariant rather than
    // a default colour.
    EXPECT_FALSE(w.gridWidget()
                     ->model()
                     ->data(w.gridWidget()->model()->index(home, columnIndex(GridColumn::Status)), Qt::ForegroundRole)
                     .isValid());
    EXPECT_EQ(cell(w, home, GridColumn::PageTitle), QStringLiteral("Home"));
    EXPECT_FALSE(cell(w, home, GridColumn::LastModified).isEmpty()); // stamped with today's date
    // A fresh crawl fills the change frequency with "daily" and the priority with "0.5", unlike
    // the "monthly" and "0.3" in the reports the fixture writes.
    EXPECT_EQ(cell(w, home, GridColumn::ChangeFrequency), QStringLiteral("daily"));
    EXPECT_EQ(cell(w, home, GridColumn::Priority), QStringLiteral("0.5"));
}

TEST_F(CrawlFlowTest, HeaderClicksSortAndTheContextMenuFollowsTheSelection)
{
    MainWindow& w = startWindow();
    start(w, server.url("/"));
    ASSERT_TRUE(waitFinished());
    ASSERT_TRUE(waitForLines(w));
    ResultGridWidget* grid = w.gridWidget();

    // "Status" ascending lists the highest codes first; a second click reverses it.
    grid->horizontalHeader()->sectionClicked(columnIndex(GridColumn::Status));
    // After one click the 404 is on top, so this column's first order puts higher codes first.
    EXPECT_EQ(cell(w, 0, GridColumn::Status), QStringLiteral("404"));
    grid->horizontalHeader()->sectionClicked(columnIndex(GridColumn::Status));
    // With four rows, index 3 is the bottom row, so the second click has reversed the order.
    EXPECT_EQ(cell(w, 3, GridColumn::Status), QStringLiteral("404"));
    // The clicks sort the grid without the header's own sort indicator being shown.
    EXPECT_FALSE(grid->horizontalHeader()->isSortIndicatorShown());

    // Sort by URL descending (first click ascending, second descending).
    grid->horizontalHeader()->sectionClicked(columnIndex(GridColumn::Url));
    // The second click on the URL column makes the order descending. is_sorted over reverse
    // iterators checks that the URLs fall from top to bottom.
    grid->horizontalHeader()->sectionClicked(columnIndex(GridColumn::Url));
    // Kept as the reference order; the clipboard checks below index into it by row.
    const std::vector<std::string> shown = urlsShown(w);
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));

    // With nothing selected, the menu still has four entries and the selection copy is greyed.
    grid->selectLines({});
    QMenu* menu = grid->prepareContextMenu();
    ASSERT_NE(menu, nullptr);
    const auto entries = menu->actions();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Copy All URLs"));
    EXPECT_FALSE(entries[1]->isEnabled());
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_EQ(entries[3]->text(), QStringLiteral("Copy Cell content"));

    // Copy All URLs takes every row in view order, each ending in CRLF, whatever the selection is.
    entries[0]->trigger();
    std::string all;
    for (const auto& url : shown)
        all += url + "\r\n";
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), all);

    // The menu is prepared again so it reflects rows 0 and 2. The entries from the first
    // preparation are then triggered, and the copy still follows the current selection.
    grid->selectLines({0, 2});
    EXPECT_TRUE(grid->prepareContextMenu()->actions()[1]->isEnabled());
    entries[1]->trigger();
    // The selected rows are copied in view order, each with a CRLF line end.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), shown[0] + "\r\n" + shown[2] + "\r\n");

    // A right click aims "Copy Cell content" without changing the selection.
    const int missing = lineOf(w, server.url("/missing"));
    // The centre of the 404 row's Status cell in the current, URL-descending order is the point to
    // right-click.
    const QRect statusCell = grid->visualRect(grid->model()->index(missing, columnIndex(GridColumn::Status)));
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, statusCell.center());
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, statusCell.center());
    // The right click leaves the two selected rows as they were.
    EXPECT_EQ(w.grid().selectedCount(), 2);
    // Copy Cell content copies the cell under the last right click, here the status code.
    entries[3]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("404"));

    // Below the last line: the clipboard keeps what it had.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(5, grid->viewport()->height() - 2));
    // The press lands just above the viewport's bottom edge, below the four rows, so it aims at no
    // cell and the copy leaves the clipboard alone.
    entries[3]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("404"));
}

TEST_F(CrawlFlowTest, AbortStopsTheScanAndBringsTheMenusBack)
{
    MainWindow& w = startWindow();
    // "/slow" keeps the scan running long enough for the second click to hit Abort.
    start(w, server.url("/slow"));
    ASSERT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Abort"));
    // The abort message is recorded during the click, so it is checked without waiting.
    w.crawlerPanel()->startButton()->click();
    EXPECT_TRUE(contains(prompts.messages, "Tarnwick has aborted scan!"));
    EXPECT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Start"));
    // The first Report entry is usable again once the scan stops.
    EXPECT_TRUE(w.reportMenu()->actions().first()->isEnabled());
    EXPECT_EQ(w.statusPanel(2)->text(), QStringLiteral("Status: Aborted by user"));
}

TEST_F(CrawlFlowTest, ClosingDuringAScanAsksFirstAndAbortsSilentlyOnYes)
{
    // A page that links to "/slow" gives a first row while "/slow" is still pending. The scan is
    // then surely running, and it already holds unsaved data when close is asked.
    server.setPage("/withslow", "<title>W</title><a href=\"/slow\">slow</a>");
    MainWindow& w = startWindow();
    start(w, server.url("/withslow"));
    ASSERT_TRUE(waitUntil([&w] { return w.controller().data().rowCount() >= 1; }));
    ASSERT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Abort"));

    // No: the scan goes on and nothing is saved.
    prompts.answers = {false};
    // The single No answers the abort question, so the close is refused: no exit code, the scan
    // keeps running and no settings file is written.
    w.close();
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"Abort current scan and close application?"});
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Abort"));
    // settings.dat appears only on a real exit, as the last step shows.
    EXPECT_FALSE(std::filesystem::exists(folder() / "settings.dat"));

    // Yes, then Yes to saving: aborted without the abort message, the window stays open on
    // the save dialog.
    prompts.questions.clear();
    // The two answers are used in order: Yes to aborting, then Yes to saving. No file name is
    // queued, so the save dialog is cancelled and the window stays open.
    prompts.answers = {true, true};
    w.close();
    EXPECT_EQ(prompts.questions,
              (std::vector<std::string>{"Abort current scan and close application?",
                                        "Current project has not been saved. Save now?"}));
    // Aborting through close records no abort message, unlike the Abort button.
    EXPECT_FALSE(contains(prompts.messages, "Tarnwick has aborted scan!"));
    EXPECT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Start"));
    ASSERT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_EQ(prompts.saveDialogs[0].defaultExtension, "sitemap");
    EXPECT_EQ(prompts.saveDialogs[0].filter, "Tarnwick file|*.sitemap");
    EXPECT_TRUE(exitCodes.empty());
    // The closing flag is cleared after the cancelled save, so a later close starts over from the
    // beginning.
    EXPECT_FALSE(w.controller().data().closing);

    // Closing again and answering No: settings written, the process ends with 0.
    prompts.questions.clear();
    // The scan has already stopped, so only the save question comes. No lets the window close:
    // terminate receives 0 and the settings are written.
    prompts.answers = {false};
    w.close();
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"Current project has not been saved. Save now?"});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_TRUE(std::filesystem::exists(folder() / "settings.dat"));
}

TEST_F(CrawlFlowTest, UnsavedResultsPromptBeforeStartAndOpenReport)
{
    MainWindow& w = startWindow();
    start(w, server.url("/"));
    ASSERT_TRUE(waitFinished());
    // A finished crawl leaves the project modified, which is why both Start and Open Report ask
    // first.
    ASSERT_TRUE(w.controller().data().projectModified);

    // Start: Yes runs "Save Report" (cancelled here) and starts nothing.
    prompts.answers = {true};
    // Yes with no queued file name cancels the save dialog, and Start then starts nothing.
    w.crawlerPanel()->startButton()->click();
    EXPECT_EQ(prompts.questions.back(), "Current project has not been saved. Save now?");
    EXPECT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Start"));

    // Open Report: Yes leads to the save dialog, which saves; the report is not opened.
    const std::string report = (folder() / "site.sitemap").string();
    // Yes, then the queued path answers the save dialog that entry 0, Open Report, leads to. The
    // same action then shows no open dialog.
    prompts.answers = {true};
    prompts.fileNames = {report};
    w.reportMenu()->actions()[0]->trigger();
    EXPECT_TRUE(prompts.openDialogs.empty());
    EXPECT_TRUE(std::filesystem::exists(report));
    // Saving clears the modified flag, and the caption goes back to the bare program name.
    EXPECT_FALSE(w.controller().data().projectModified);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarnwick"));

    // Saved: Open Report asks nothing and shows the file's rows.
    const size_t asked = prompts.questions.size();
    // The question count is noted first, to prove that the second Open Report asks nothing.
    prompts.fileNames = {report};
    w.reportMenu()->actions()[0]->trigger();
    EXPECT_EQ(prompts.questions.size(), asked);
    ASSERT_EQ(prompts.openDialogs.size(), 1u);
    EXPECT_EQ(prompts.openDialogs[0].filter, "Tarnwick file|*.sitemap");
    ASSERT_TRUE(waitForLines(w));
    EXPECT_EQ(w.gridWidget()->model()->rowCount(), 4);
    EXPECT_EQ(w.statusPanel(0)->text(), QStringLiteral("URLs: 4"));
    // Panel 1 counts the four finished URLs, two of which are in the sitemap, as they were saved.
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("Finished URLs:4  Pages in sitemap:2"));
    EXPECT_EQ(w.statusPanel(2)->text(), QStringLiteral("Status: Showing Report"));
    // Opening the report puts the start URL stored in it back into the field.
    EXPECT_EQ(w.crawlerPanel()->startUrl()->text().toStdString(), server.url("/"));
}

TEST_F(CrawlFlowTest, CsvExportShowsItsProgressInTheCaption)
{
    MainWindow& w = startWindow();
    start(w, server.url("/"));
    ASSERT_TRUE(waitFinished());
    std::vector<QString> captions;
    QObject::connect(&w, &QWidget::windowTitleChanged,
                     [&captions](const QString& title) { captions.push_back(title); });
    const std::string csv = (folder() / "grid.csv").string();
    // The queued name answers the CSV save dialog.
    prompts.fileNames = {csv};
    menuEntry(w.reportMenu(), "Save as CSV file")->trigger();
    ASSERT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_EQ(prompts.saveDialogs[0].filter, "CSV file|*.csv");
    EXPECT_EQ(prompts.saveDialogs[0].defaultExtension, "csv");
    // Row counts are spaced in time; the first and the last are always shown.
    ASSERT_GE(captions.size(), 4u);
    // Intermediate row counts depend on timing, so only the ends are checked: the first caption
    // names row 1, and the last three are the final count, the file write and the restored title.
    EXPECT_EQ(captions.front(), QStringLiteral("Writing rows 1"));
    EXPECT_EQ(captions[captions.size() - 3], QStringLiteral("Writing rows 4"));
    EXPECT_EQ(captions[captions.size() - 2], QStringLiteral("Writing to file..."));
    EXPECT_EQ(captions.back(), QStringLiteral("Tarnwick"));
    // Binary mode keeps the \r of each CRLF line end, so getline leaves it on the header, as the
    // expected text shows.
    std::ifstream in(csv, std::ios::binary);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header,
              "\"URL\",\"Page Title\",\"Type\",\"Status\",\"Reason\",\"Redirected to\",\"Last Modified\","
              "\"Change Frequency\",\"Priority\"\r");

    // The dialog offers the last chosen name again.
    menuEntry(w.reportMenu(), "Save as CSV file")->trigger();
    // The second dialog starts from the path chosen the first time.
    EXPECT_EQ(prompts.saveDialogs.back().initialName, csv);
}

TEST_F(CrawlFlowTest, RawHeaderWindowShowsNoHeaderForATimedOutRow)
{
    MainWindow& w = startWindow();
    // The one-second timeout is set on the window's settings before Start, so "/slow" times out.
    w.settings().timeoutSeconds = 1;
    start(w, server.url("/slow"));
    ASSERT_TRUE(waitFinished());
    ASSERT_TRUE(waitForLines(w));
    ASSERT_EQ(w.gridWidget()->model()->rowCount(), 1);
    // A timed-out row keeps status 0, and its reason points to the option.
    EXPECT_EQ(cell(w, 0, GridColumn::Status), QStringLiteral("0"));
    EXPECT_EQ(cell(w, 0, GridColumn::Reason), QStringLiteral("Connection TimeOut (set in Options)"));

    ResultGridWidget* grid = w.gridWidget();
    const QPoint point = grid->visualRect(grid->model()->index(0, columnIndex(GridColumn::Url))).center();
    // A left click on the URL cell shows that row's header in the raw-header window; a timed-out
    // row has none.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
    RawHeaderWindow* raw = w.rawHeaderWindow();
    EXPECT_EQ(raw->windowTitle().toStdString(), "Received Header from:  " + server.url("/slow"));
    EXPECT_EQ(raw->text(), QStringLiteral("No header received"));

    // A row with a header shows it; "Copy" puts all of it on the clipboard.
    start(w, server.url("/a.html"));
    // This Start asks about the unsaved results first. No answer is queued, which counts as No,
    // and the scan goes ahead.
    prompts.answers.clear();
    // The first finish message is still recorded, so the wait is for a second one.
    ASSERT_TRUE(waitUntil(
        [this] { return std::count(prompts.messages.begin(), prompts.messages.end(), std::string(kFinished)) == 2; }));
    ASSERT_TRUE(waitForLines(w));
    const int line = lineOf(w, server.url("/a.html"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(line, columnIndex(GridColumn::Url))).center());
    // The received header begins with the server's status line.
    EXPECT_TRUE(raw->text().startsWith(QStringLiteral("HTTP/1.1 200")));
    raw->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), raw->text());
}

TEST_F(CrawlFlowTest, StartUpListIsScannedWhenTheWindowFirstShows)
{
    // The list file "temporary.dat" in the program folder is read and deleted when the window
    // first shows. Its three entries end up as two rows in the grid.
    saveListToFile({server.url("/a.html"), server.url("/A.html"), server.url("/logo.png")}, folder() / "temporary.dat");
    MainWindow& w = startWindow();
    EXPECT_FALSE(std::filesystem::exists(folder() / "temporary.dat"));
    ASSERT_TRUE(waitFinished());
    ASSERT_TRUE(waitForLines(w));
    EXPECT_EQ(w.gridWidget()->model()->rowCount(), 2);
    // A list scan leaves the start-URL field empty.
    EXPECT_TRUE(w.crawlerPanel()->startUrl()->text().isEmpty());
}

TEST_F(CrawlFlowTest, ProgressBarShowsFinishedOfAllKnownUrlsDuringAScan)
{
    server.setPage("/withslow", "<title>W</title><a href=\"/slow\">slow</a>");
    MainWindow& w = startWindow();
    QProgressBar* progress = w.scanProgressBar();
    // The progress bar is hidden while no scan runs.
    EXPECT_FALSE(progress->isVisible());
    start(w, server.url("/withslow"));
    // One URL finished, one in flight: half.
    ASSERT_TRUE(waitUntil([&w] { return w.controller().data().rowCount() >= 1; }));
    // Two URLs are known, "/withslow" and "/slow", and one of them is finished, so the value is
    // half the maximum.
    ASSERT_TRUE(
        waitUntil([progress] { return progress->isVisible() && progress->value() == progress->maximum() / 2; }));

    // Aborting hides the bar again.
    w.crawlerPanel()->startButton()->click();
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(CrawlFlowTest, StartUpReportWaitsForTheHandedOffListScan)
{
    // A start-up list and a start-up report are both given; the report opens only after the list
    // scan.
    saveListToFile({server.url("/a.html")}, folder() / "temporary.dat");
    const std::string report = writeReport(3, "start.sitemap");
    MainWindow& w = makeWindow([&report](MainWindow::Options& options) { options.startReport = report; });
    // The answer is queued before show, because show starts the list scan. The single No declines
    // saving that scan's results before the report replaces them.
    prompts.answers = {false}; // No to saving the list scan's results
    w.show();
    // Polls the status panel, because the report opens only after the scan has finished.
    ASSERT_TRUE(waitUntil([&w] { return w.statusPanel(2)->text() == QStringLiteral("Status: Showing Report"); }));
    ASSERT_TRUE(waitForLines(w));
    EXPECT_TRUE(contains(prompts.messages, kFinished));
    // Exactly one question is asked, the one about saving the list scan's results.
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"Current project has not been saved. Save now?"});
    EXPECT_EQ(w.gridWidget()->model()->rowCount(), 3);
}
