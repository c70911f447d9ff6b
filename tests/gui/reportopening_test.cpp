// Opening reports the way people do: the recent list, dialogs that start where the last file of
// their kind was, a dropped file, and a report named when the program starts.
#include "guifixture.h"

#include "settings/preferences.h"

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

namespace {

// Sends a drag's entry and, when it is accepted, its drop; true when the window took it.
bool dropOn(QWidget& target, const QMimeData& data)
{
    // The drag enters and drops at the widget's centre.
    const QPoint middle = target.rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    // As with a real drag, a refused entry means no drop event is ever sent.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

// QMimeData is a QObject and cannot be copied. The events only hold a pointer to it, so the caller
// keeps it alive for the whole drop.
std::unique_ptr<QMimeData> urlsData(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

QUrl fileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

} // namespace

class ReportOpeningTest : public GuiTest {
protected:
    // Gives the recent submenu's texts in menu order, such as "1 <path>".
    std::vector<std::string> recentEntries(MainWindow& w)
    {
        std::vector<std::string> texts;
        for (const QAction* action : w.menus().recentReportsMenu()->actions())
            texts.push_back(shownText(action));
        return texts;
    }

    // Queues the file the next dialog returns, then triggers the entry by its text.
    void openThroughMenu(MainWindow& w, const std::string& name)
    {
        prompts.fileNames = {name};
        menuEntry(w.reportMenu(), "Open Report")->trigger();
    }

    // Gives the absolute path in the test folder, the same form the recent list shows.
    std::string path(const std::string& name) const { return (folder() / name).string(); }
};

TEST_F(ReportOpeningTest, RecentReportsKeepTheLastEightNewestFirstAcrossARestart)
{
    MainWindow& w = makeWindow();
    // Before anything is opened, the submenu itself is disabled.
    EXPECT_FALSE(w.menus().recentReportsMenu()->menuAction()->isEnabled()) << "an empty list opens nothing";
    // After r1 to r10 are opened, the eight newest are kept, r10 down to r3; r1 and r2 fall off.
    for (int i = 1; i <= 10; ++i)
        openThroughMenu(w, writeReport(1, "r" + std::to_string(i) + ".sitemap"));
    // Opening one again moves it up instead of listing it twice.
    openThroughMenu(w, path("r5.sitemap"));
    const std::vector<std::string> expected{
        "1 " + path("r5.sitemap"), "2 " + path("r10.sitemap"), "3 " + path("r9.sitemap"), "4 " + path("r8.sitemap"),
        "5 " + path("r7.sitemap"), "6 " + path("r6.sitemap"),  "7 " + path("r4.sitemap"), "8 " + path("r3.sitemap")};
    EXPECT_EQ(recentEntries(w), expected);
    EXPECT_TRUE(w.menus().recentReportsMenu()->menuAction()->isEnabled());

    // Kept at once, not only when the program closes.
    const Preferences stored = Preferences::load(folder());
    ASSERT_EQ(stored.list("recent").size(), 8u);
    EXPECT_EQ(stored.list("recent").front(), path("r5.sitemap"));

    // A saved report goes first too.
    prompts.fileNames = {path("saved.sitemap")};
    menuEntry(w.reportMenu(), "Save Report")->trigger();
    EXPECT_EQ(recentEntries(w).front(), "1 " + path("saved.sitemap"));

    // Destroying the window and making a new one stands for a restart. The new window must rebuild
    // its list from what was stored.
    window.reset();
    MainWindow& again = makeWindow();
    const std::vector<std::string> afterRestart = recentEntries(again);
    ASSERT_EQ(afterRestart.size(), 8u);
    // The saved report came first and pushed r5 to second; r3 dropped off the end.
    EXPECT_EQ(afterRestart[0], "1 " + path("saved.sitemap"));
    EXPECT_EQ(afterRestart[1], "2 " + path("r5.sitemap"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReportOpeningTest, RecentEntryAsksTheUnsavedQuestionFirst)
{
    MainWindow& w = makeWindow();
    w.show();
    const std::string three = writeReport(3, "three.sitemap");
    // "two" is opened last, so "three" is entry 2 in the recent list.
    openThroughMenu(w, three);
    openThroughMenu(w, writeReport(2, "two.sitemap"));
    ASSERT_TRUE(waitForLines(w));
    // Marking the project modified makes any open ask the unsaved question first.
    w.controller().data().projectModified = true;

    // Yes: "Save Report" (cancelled here) and nothing is opened.
    prompts.answers = {true};
    menuEntry(w.menus().recentReportsMenu(), "2 " + three)->trigger();
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"Current project has not been saved. Save now?"});
    EXPECT_EQ(prompts.saveDialogs.size(), 1u);
    ASSERT_TRUE(waitForLines(w));
    EXPECT_EQ(w.gridWidget()->model()->rowCount(), 2);

    // No: the report replaces the project.
    prompts.answers = {false};
    menuEntry(w.menus().recentReportsMenu(), "2 " + three)->trigger();
    ASSERT_TRUE(waitForLines(w));
    EXPECT_EQ(w.gridWidget()->model()->rowCount(), 3);
    // Opening from the list also moves the entry to the top.
    EXPECT_EQ(recentEntries(w).front(), "1 " + three);
}

TEST_F(ReportOpeningTest, RecentReportThatIsGoneIsReportedAndLeavesTheList)
{
    MainWindow& w = makeWindow();
    const std::string gone = writeReport(1, "gone.sitemap");
    openThroughMenu(w, writeReport(1, "kept.sitemap"));
    openThroughMenu(w, gone);
    // The entry stays in the list while its file no longer exists.
    std::filesystem::remove(gone);
    menuEntry(w.menus().recentReportsMenu(), "1 " + gone)->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Cannot open file", 0), 0u) << errors[0];
    // The missing entry is removed, and the one left is renumbered 1.
    EXPECT_EQ(recentEntries(w), std::vector<std::string>{"1 " + path("kept.sitemap")});
}

TEST_F(ReportOpeningTest, EachKindOfFileDialogStartsWhereItsLastFileWas)
{
    for (const char* sub : {"reports", "maps", "tables"})
        std::filesystem::create_directory(folder() / sub);
    const std::string reports = path("reports");
    const std::string maps = path("maps");
    const std::string tables = path("tables");
    MainWindow& w = makeWindow();
    w.show();

    struct Step {
        const char* name;
        // The menu is a pointer to a member function, so one table can step through both menus.
        QMenu* (MainWindow::*menu)() const;
        const char* entry;
        // The empty string relies on the rule that an empty queue cancels the dialog.
        std::string chosen;      // the file the dialog returns; empty: cancelled
        std::string startFolder; // where that dialog started
        bool save;
    } const steps[] = {
        {"first report dialog: no folder yet", &MainWindow::reportMenu, "Save Report", path("reports/a.sitemap"), "",
         true},
        {"report dialogs share their folder", &MainWindow::reportMenu, "Open Report", "", reports, false},
        {"a sitemap dialog has its own", &MainWindow::saveSitemapMenu, "Text file URLs", path("maps/urls.txt"), "",
         true},
        {"all four sitemap entries share it", &MainWindow::saveSitemapMenu, "Google XML sitemap", "", maps, true},
        {"the CSV table has its own", &MainWindow::reportMenu, "Save as CSV file", path("tables/t.csv"), "", true},
        {"and keeps it", &MainWindow::reportMenu, "Save as CSV file", "", tables, true},
        {"reports still start in theirs", &MainWindow::reportMenu, "Save Report", "", reports, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Clearing the queue on each step keeps a name from an earlier step from answering this
        // dialog.
        prompts.fileNames.clear();
        if (!step.chosen.empty())
            prompts.fileNames.push_back(step.chosen);
        menuEntry((w.*step.menu)(), step.entry)->trigger();
        // Save and open dialogs are recorded apart, so the step's flag picks the record to check.
        const auto& dialogs = step.save ? prompts.saveDialogs : prompts.openDialogs;
        ASSERT_FALSE(dialogs.empty());
        // An empty start folder means the dialog has no remembered folder for its kind of file.
        EXPECT_EQ(dialogs.back().startFolder, step.startFolder);
    }
    EXPECT_TRUE(errors.empty());

    // Remembered across a restart, while the folder exists.
    window.reset();
    // The remembered sitemap folder is deleted before the restart. Its dialog then starts with no
    // folder, while the report folder, which still exists, is kept.
    std::filesystem::remove_all(folder() / "maps");
    MainWindow& again = makeWindow();
    menuEntry(again.reportMenu(), "Open Report")->trigger();
    EXPECT_EQ(prompts.openDialogs.back().startFolder, reports);
    menuEntry(again.saveSitemapMenu(), "Text file URLs")->trigger();
    EXPECT_EQ(prompts.saveDialogs.back().startFolder, "");
}

TEST_F(ReportOpeningTest, DroppedReportOpensAfterTheUnsavedQuestion)
{
    MainWindow& w = windowWithReport(2);
    // The MIME data lives to the end of the test because dropOn only borrows it.
    const auto four = urlsData({fileUrl(writeReport(4, "four.sitemap"))});
    w.controller().data().projectModified = true;
    // No means the dropped report replaces the project without saving.
    prompts.answers = {false};
    EXPECT_TRUE(dropOn(w, *four));
    // The test waits until the grid shows the four lines, rather than counting at once.
    ASSERT_TRUE(waitUntil([&w] { return w.grid().lineCount() == 4; }));
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"Current project has not been saved. Save now?"});
    EXPECT_EQ(w.statusPanel(2)->text(), QStringLiteral("Status: Showing Report"));
    EXPECT_TRUE(errors.empty());
}

// The drop must carry exactly one local file whose name ends in ".sitemap", compared without case.
TEST_F(ReportOpeningTest, OnlyASingleLocalReportFileIsTakenFromADrop)
{
    MainWindow& w = makeWindow();
    w.show();
    const QUrl report = fileUrl(writeReport(1, "one.sitemap"));
    struct Case {
        const char* name;
        QList<QUrl> urls; // none: the drop carries plain text
        bool taken;
    } const cases[] = {
        {"plain text", {}, false},
        {"a file that is not a report", {fileUrl(writeReport(1, "list.txt"))}, false},
        {"two reports at once", {report, report}, false},
        {"a report on a web server", {QUrl(QStringLiteral("http://127.0.0.1/site.sitemap"))}, false},
        {"one report, upper-case extension", {fileUrl(writeReport(1, "UPPER.SITEMAP"))}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = urlsData(c.urls);
        // The drop without URLs carries plain text instead, so it is not empty.
        if (c.urls.isEmpty())
            data->setText(QStringLiteral("http://127.0.0.1/"));
        // A drop counts as taken only when both its entry and its drop are accepted.
        EXPECT_EQ(dropOn(w, *data), c.taken);
    }
}

TEST_F(ReportOpeningTest, ReportGivenAtStartUpOpensOnceTheWindowIsShown)
{
    const std::string report = writeReport(3, "start.sitemap");
    MainWindow& w = makeWindow([&report](MainWindow::Options& options) { options.startReport = report; });
    // Nothing opens before the window is shown; the placeholder stays.
    EXPECT_TRUE(w.grid().showsPlaceholder());
    w.show();
    ASSERT_TRUE(waitUntil([&w] { return !w.grid().showsPlaceholder() && w.grid().lineCount() == 3; }));
    // The start-up report opens without any dialog and joins the recent list like one opened
    // through the menu.
    EXPECT_TRUE(prompts.openDialogs.empty());
    EXPECT_EQ(w.statusPanel(0)->text(), QStringLiteral("URLs: 3"));
    EXPECT_EQ(recentEntries(w), std::vector<std::string>{"1 " + report});
}

TEST_F(ReportOpeningTest, MissingReportGivenAtStartUpIsReported)
{
    const std::string report = path("absent.sitemap");
    MainWindow& w = makeWindow([&report](MainWindow::Options& options) { options.startReport = report; });
    w.show();
    // The error arrives only after the window is shown, so the test waits for it.
    ASSERT_TRUE(waitUntil([this] { return !errors.empty(); }));
    EXPECT_EQ(errors[0].rfind("Cannot open file", 0), 0u) << errors[0];
    EXPECT_TRUE(w.grid().showsPlaceholder());
}
