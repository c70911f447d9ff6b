// The "Set URL tags" panel and report loading through the menus, on rows read from a report.
#include "guifixture.h"

#include "app/urltagswidget.h"
#include "view/resultgridwidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <fstream>

class PanelsTest : public GuiTest {
protected:
    std::string tagOf(MainWindow& w, int line, GridColumn column)
    {
        return w.grid().cellText(line, columnIndex(column));
    }
};

// Ten rows let the test check every row after an all-rows change, and tell two selected rows apart
// from eight untouched ones once "selected only" is on.
TEST_F(PanelsTest, TagPanelWritesTagsOnAllOrSelectedRows)
{
    MainWindow& w = windowWithReport(10);
    ASSERT_EQ(w.gridWidget()->model()->rowCount(), 10);
    UrlTagsWidget* panel = w.tagsPanel();
    // The date is written into LastModified cells in this format, so QDate(2024, 3, 5) later
    // appears as "2024-03-05".
    EXPECT_EQ(panel->datePicker()->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(panel->frequencyList()->currentText(), QStringLiteral("daily"));
    EXPECT_EQ(panel->priorityList()->currentText(), QStringLiteral("0.5"));
    // The default entry "0.5" is not the first entry; item 0 is "1".
    EXPECT_EQ(panel->priorityList()->itemText(0), QStringLiteral("1"));
    // The freshly loaded report counts as unmodified, so the later true flag can only come from
    // the tag change.
    EXPECT_FALSE(w.controller().data().projectModified);

    // Unticking "Priority:" clears the tag on every row; ticking writes the list's entry.
    panel->priorityBox()->click();
    // All ten rows are cleared, not only selected ones, because "selected only" is still off here.
    for (int line = 0; line < 10; ++line)
        EXPECT_EQ(tagOf(w, line, GridColumn::Priority), "");
    EXPECT_TRUE(w.controller().data().projectModified);
    // Ticking again writes the list's current entry, "0.5"; row 3 is a sample of the rows that
    // were just cleared.
    panel->priorityBox()->click();
    EXPECT_EQ(tagOf(w, 3, GridColumn::Priority), "0.5");

    // Choosing "hourly" while "Change Frequency:" is unticked ticks it and writes the value.
    panel->changeFrequencyBox()->click();
    // Unticking has cleared the frequency tag, so the "hourly" below can only come from the
    // activation.
    EXPECT_EQ(tagOf(w, 0, GridColumn::ChangeFrequency), "");
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the test
    // emits it by hand to stand for a user's choice; index 1 is "hourly".
    panel->frequencyList()->setCurrentIndex(1);
    Q_EMIT panel->frequencyList()->activated(1);
    EXPECT_TRUE(panel->changeFrequencyBox()->isChecked());
    EXPECT_EQ(tagOf(w, 0, GridColumn::ChangeFrequency), "hourly");

    // Selected rows only, toggled through its label: two of ten lines change.
    QTest::mouseClick(panel->selectedOnlyLabel(), Qt::LeftButton);
    EXPECT_TRUE(panel->selectedOnlyBox()->isChecked());
    w.gridWidget()->selectLines({2, 7});
    panel->frequencyList()->setCurrentIndex(3);
    Q_EMIT panel->frequencyList()->activated(3);
    for (int line = 0; line < 10; ++line)
        EXPECT_EQ(tagOf(w, line, GridColumn::ChangeFrequency), line == 2 || line == 7 ? "weekly" : "hourly") << line;

    // A new date reaches the selected rows at once when the box was unticked.
    panel->lastModifiedBox()->click();
    EXPECT_EQ(tagOf(w, 2, GridColumn::LastModified), "");
    EXPECT_EQ(tagOf(w, 0, GridColumn::LastModified), "2020-01-01");
    // The box is unticked, yet the new date is written at once to the selected rows and kept as
    // the window's current tag value.
    panel->datePicker()->setDate(QDate(2024, 3, 5));
    EXPECT_EQ(tagOf(w, 2, GridColumn::LastModified), "2024-03-05");
    EXPECT_EQ(w.tags().lastModified, "2024-03-05");
}

// The header claims five rows where the file holds three. Loading must report one error and keep
// the three rows already read. It must also leave the grid in a state where a second, failing open
// changes nothing.
TEST_F(PanelsTest, BrokenReportKeepsTheRowsReadAndLeavesTheGridUsable)
{
    MainWindow& w = makeWindow();
    w.show();
    const std::string name = writeReport(3);
    // Claim five rows where three are stored.
    std::ifstream in(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    // The ASSERT guards the replace below: with npos, std::string::replace would throw
    // std::out_of_range.
    const auto at = text.find("Number of URLs:3");
    ASSERT_NE(at, std::string::npos);
    // 16 is the length of "Number of URLs:3". The replacement has the same length, so nothing else
    // in the file moves.
    text.replace(at, 16, "Number of URLs:5");
    // The temporary stream truncates the file and is flushed and closed at the end of this
    // statement, before the report is opened.
    std::ofstream(name, std::ios::binary) << text;

    prompts.fileNames = {name};
    // Action 0 of the report menu is "Open Report".
    w.reportMenu()->actions()[0]->trigger();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 only matches at the start, so this is a starts-with test on the error
    // text.
    EXPECT_EQ(errors[0].rfind("List index out of bounds", 0), 0u) << errors[0];
    // No model updates are left pending after the failure, so the grid does not keep waiting for
    // rows that never come.
    EXPECT_EQ(w.gridWidget()->tableModel()->pendingUpdates(), 0);
    // The rows are counted only once the grid shows lines.
    ASSERT_TRUE(waitForLines(w));
    EXPECT_EQ(w.gridWidget()->model()->rowCount(), 3);

    // A file that cannot be opened changes nothing and is reported.
    prompts.fileNames = {(folder() / "absent.sitemap").string()};
    w.reportMenu()->actions()[0]->trigger();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].rfind("Cannot open file", 0), 0u) << errors[1];
    // The failed open leaves the three rows from the previous report in place.
    EXPECT_EQ(w.gridWidget()->model()->rowCount(), 3);
}

TEST_F(PanelsTest, HintsAppearOnlyForCellsThatDoNotFit)
{
    MainWindow& w = windowWithReport(2);
    ResultGridWidget* grid = w.gridWidget();
    QAbstractItemModel* model = grid->model();
    const QModelIndex url = model->index(0, columnIndex(GridColumn::Url));
    // An invalid QVariant means no tooltip at all, not an empty one, while the URL fits its cell.
    EXPECT_FALSE(model->data(url, Qt::ToolTipRole).isValid());
    grid->setColumnWidth(0, 40);
    EXPECT_EQ(model->data(url, Qt::ToolTipRole).toString(), QStringLiteral("http://127.0.0.1/page0"));
}

TEST_F(PanelsTest, SelectionAndFocusTravelWithTheirLinesWhenSorted)
{
    MainWindow& w = windowWithReport(10);
    ResultGridWidget* grid = w.gridWidget();
    // Two clicks on the same header section give descending order. Ten lines page0..page9 then
    // show pageK at row 9-K.
    grid->selectLines({1, 3}); // page1 and page3; the focus ends on page3
    grid->horizontalHeader()->sectionClicked(columnIndex(GridColumn::Url));
    grid->horizontalHeader()->sectionClicked(columnIndex(GridColumn::Url)); // URL descending: page9 ... page0

    std::vector<int> shown;
    for (const QModelIndex& index : grid->selectionModel()->selectedRows())
        shown.push_back(index.row());
    std::sort(shown.begin(), shown.end());
    // By that rule page3 moves to row 6 and page1 to row 8. selectedRows has no fixed order, so
    // the rows were sorted before comparing.
    EXPECT_EQ(shown, (std::vector<int>{6, 8}));
    EXPECT_TRUE(w.grid().isSelected(6));
    EXPECT_TRUE(w.grid().isSelected(8));
    EXPECT_EQ(w.grid().selectedCount(), 2);
    // The focus followed page3 to row 6, both in the view and in the grid's own record.
    EXPECT_EQ(grid->currentIndex().row(), 6);
    EXPECT_EQ(w.grid().focusedLine(), 6);

    grid->copyUrlsToClipboard(true);
    // The URLs come in screen order after the sort: page3 (row 6) before page1 (row 8), each ended
    // by \r\n.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("http://127.0.0.1/page3\r\nhttp://127.0.0.1/page1\r\n"));
}

TEST_F(PanelsTest, SitemapMenuEntriesOfferTheirOwnFiltersAndWriteTheFiles)
{
    MainWindow& w = windowWithReport(3);
    // One row per "Save Sitemap" entry: its menu position, the filter and default extension its
    // dialog must offer, the file the dialog returns, and an excerpt of the written text.
    struct Entry {
        int position;
        const char* filter;
        const char* extension;
        const char* file;
        const char* expected; // text the written file contains
    } const entries[] = {
        {0, "Google XML sitemap file|*.xml|XML sitemap, gzip-compressed|*.xml.gz", "xml", "map.xml",
         "<loc>http://127.0.0.1/page2</loc>"},
        {1, "Html files|*.html", "html", "urls.html", ">http://127.0.0.1/page1</a>"},
        {2, "HTML files|*.html", "html", "titles.html", ">No Title</a>"},
        {3, "Text files|*.txt", "txt", "urls.txt", "http://127.0.0.1/page0\r\n"},
    };
    for (const Entry& entry : entries) {
        // Each failure is tagged with the file it concerns.
        SCOPED_TRACE(entry.file);
        const std::string name = (folder() / entry.file).string();
        prompts.fileNames = {name};
        w.saveSitemapMenu()->actions()[entry.position]->trigger();
        // back() on an empty vector is undefined, so the ASSERT must come first.
        ASSERT_FALSE(prompts.saveDialogs.empty());
        EXPECT_EQ(prompts.saveDialogs.back().filter, entry.filter);
        EXPECT_EQ(prompts.saveDialogs.back().defaultExtension, entry.extension);
        EXPECT_EQ(prompts.saveDialogs.back().initialName, "");
        // The file is read straight after the trigger, so the action must have finished writing
        // before it returns.
        std::ifstream in(name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find(entry.expected), std::string::npos) << text;
    }
    // A cancelled dialog writes nothing and changes nothing.
    w.saveSitemapMenu()->actions()[0]->trigger();
    EXPECT_TRUE(errors.empty());
    // Neither the four saves nor the cancelled one mark the project modified.
    EXPECT_FALSE(w.controller().data().projectModified);
}

TEST_F(PanelsTest, ASplitSitemapAsksForTheAddressOfItsFiles)
{
    MainWindow& w = windowWithReport(5);
    // With 2 as the first limit, five URLs need three files (2 + 2 + 1), hence "3 numbered files"
    // in the question below.
    w.commands().setSitemapLimits({2, 52428800});
    const auto index = folder() / "index.xml";

    // Cancelling the question writes nothing.
    prompts.fileNames = {index.string()};
    w.saveSitemapMenu()->actions()[0]->trigger();
    ASSERT_EQ(prompts.textQuestions.size(), 1u);
    EXPECT_NE(prompts.textQuestions[0].first.find("3 numbered files"), std::string::npos);
    // The second member is the text the question offers, here the start URL's scheme and host.
    EXPECT_EQ(prompts.textQuestions[0].second, "http://127.0.0.1/") << "the start URL's host is offered";
    EXPECT_FALSE(std::filesystem::exists(index));

    // A relative address is refused and asked for again.
    prompts.fileNames = {index.string()};
    prompts.texts = {std::string("maps/"), std::string("https://cdn.test/maps")};
    w.saveSitemapMenu()->actions()[0]->trigger();
    // Three questions in all: the cancelled one from the first attempt and two from this attempt.
    ASSERT_EQ(prompts.textQuestions.size(), 3u);
    EXPECT_EQ(prompts.textQuestions[2].second, "maps/");
    EXPECT_EQ(prompts.messages.back(),
              "The address must be an absolute http or https URL, such as https://www.example.org/.");
    // The numbered files take the index file's name with "-1" to "-3" added before ".xml".
    for (const char* part : {"index-1.xml", "index-2.xml", "index-3.xml"})
        EXPECT_TRUE(std::filesystem::exists(folder() / part)) << part;
    std::ifstream in(index, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("<loc>https://cdn.test/maps/index-3.xml</loc>"), std::string::npos) << text;
    EXPECT_TRUE(errors.empty());
}
