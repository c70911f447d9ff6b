// Working the window from the keyboard: mnemonics on every menu entry, the standard shortcuts,
// the raw-header window brought back, Home and End in the grid and Ctrl+C on its lines.
#include "guifixture.h"

#include "app/crawlerpanelwidget.h"
#include "base/textlines.h"
#include "view/rawheaderwindow.h"
#include "view/resultgridwidget.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <set>

namespace {

// Every entry of a menu (submenus included) has a mnemonic, and no two entries of one menu
// share one.
void expectMnemonics(const QList<QAction*>& entries, const std::string& where)
{
    // Mnemonic keys taken at this menu level. Each submenu recurses with a fresh set, so only
    // entries of the same menu must differ.
    std::set<QString> used;
    for (const QAction* action : entries) {
        // Separators have no text and so need no mnemonic.
        if (action->isSeparator())
            continue;
        const std::string name = where + " > " + shownText(action);
        // The trace names the entry's path from the menu bar in any failure output.
        SCOPED_TRACE(name);
        // QKeySequence::mnemonic reads the key marked by a single ampersand and is empty when the
        // text has none.
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        EXPECT_FALSE(mnemonic.isEmpty());
        // insert reports false when another entry of this menu already took the key.
        EXPECT_TRUE(used.insert(mnemonic.toString()).second) << "used twice: " << mnemonic.toString().toStdString();
        if (action->menu())
            expectMnemonics(action->menu()->actions(), name);
    }
}

} // namespace

class KeyboardTest : public GuiTest {
protected:
    // Shortcuts belong to the active window.
    void activate(QWidget& target)
    {
        target.show();
        target.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&target));
    }
};

TEST_F(KeyboardTest, EveryMenuAndEntryHasItsOwnMnemonic)
{
    // A support address and three recent reports are given so that the menus are checked with them
    // in place.
    MainWindow& w = makeWindow([](MainWindow::Options& options) { options.supportUrl = "https://www.example.org/"; });
    for (int i = 0; i < 3; ++i)
        w.recentReports().add((folder() / ("r" + std::to_string(i) + ".sitemap")).string());
    expectMnemonics(w.menuBar()->actions(), "menu bar");
}

TEST_F(KeyboardTest, StandardShortcutsReachTheirCommands)
{
    MainWindow& w = makeWindow();
    // Shortcuts reach only the active window.
    activate(w);
    struct Shortcut {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
    } const shortcuts[] = {
        {"Ctrl+O opens a report", Qt::Key_O, Qt::ControlModifier, [this] { return prompts.openDialogs.size() == 1; }},
        {"Ctrl+S saves the report", Qt::Key_S, Qt::ControlModifier, [this] { return prompts.saveDialogs.size() == 1; }},
        {"F1 opens the user guide", Qt::Key_F1, Qt::NoModifier, [this] { return openedUrls.size() == 1; }},
        {"Ctrl+H shows the raw-header window", Qt::Key_H, Qt::ControlModifier,
         [&w] { return w.rawHeaderWindow()->isVisible(); }},
        {"Ctrl+Q closes the window", Qt::Key_Q, Qt::ControlModifier,
         [this] { return exitCodes == std::vector<int>{0}; }},
    };
    for (const Shortcut& shortcut : shortcuts) {
        SCOPED_TRACE(shortcut.name);
        // Each check must be false before its key is pressed, so a result left over from an
        // earlier shortcut cannot pass it. The window is activated again because an earlier key
        // may have shown another window.
        EXPECT_FALSE(shortcut.done());
        activate(w);
        // Keys go to the start-URL field, so each shortcut must work while a line edit has focus.
        QTest::keyClick(w.crawlerPanel()->startUrl(), shortcut.key, shortcut.modifiers);
        EXPECT_TRUE(shortcut.done());
    }
    // No error reached the ErrorHandler sink along the way.
    EXPECT_TRUE(errors.empty());
}

TEST_F(KeyboardTest, ClosedRawHeaderWindowComesBackWhereItWas)
{
    // After the window is moved to 150,160, the saved list begins with those two numbers. The
    // first two values are therefore the raw-header window's position; the other three stay as
    // written.
    saveListToFile({"100", "120", "400", "300", "-1"}, folder() / "settings2.dat");
    MainWindow& w = makeWindow();
    w.show();
    RawHeaderWindow* raw = w.rawHeaderWindow();
    QAction* entry = w.menus().rawHeaderAction();
    // With this settings file, the raw-header window is shown from the start.
    ASSERT_TRUE(raw->isVisible());
    raw->move(150, 160);
    const QPoint position = raw->pos();
    const QSize size = raw->size();

    raw->close();
    EXPECT_FALSE(raw->isVisible());
    // aboutToShow is emitted by hand, as opening the View menu would. It brings the entry's check
    // mark in line with the window's visibility.
    Q_EMIT w.menus().viewMenu()->aboutToShow();
    EXPECT_FALSE(entry->isChecked());
    entry->trigger();
    EXPECT_TRUE(raw->isVisible());
    EXPECT_TRUE(entry->isChecked());
    EXPECT_EQ(raw->pos(), position);
    EXPECT_EQ(raw->size(), size);

    // The shortcut works from the raw-header window itself too, and hides it.
    activate(*raw);
    // Ctrl+H sent to the raw window's own text view hides that window.
    QTest::keyClick(raw->headerTextView(), Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(raw->isVisible());
    // The window is shown again before close, so the saved values come from where it now is.
    entry->trigger();
    w.close();
    EXPECT_EQ(loadListFromFile(folder() / "settings2.dat"),
              (std::vector<std::string>{"150", "160", "400", "300", "-1"}));
}

TEST_F(KeyboardTest, HomeAndEndGoToTheFirstAndLastLine)
{
    MainWindow& w = windowWithReport(10);
    ResultGridWidget* grid = w.gridWidget();
    // The grid gets focus so the keys reach it, and row 4 is the starting selection.
    grid->setFocus();
    grid->selectLines({4});
    // Lists the selected lines by asking the grid about each line in turn.
    const auto selected = [&w] {
        std::vector<int> lines;
        for (int line = 0; line < w.grid().lineCount(); ++line)
            if (w.grid().isSelected(line))
                lines.push_back(line);
        return lines;
    };
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Step {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focused;
        std::vector<int> selected;
    } const steps[] = {
        {"Ctrl+End moves the focus without selecting", Qt::Key_End, Qt::ControlModifier, 9, {4}},
        {"Home selects the first line", Qt::Key_Home, Qt::NoModifier, 0, {0}},
        {"End selects the last line", Qt::Key_End, Qt::NoModifier, 9, {9}},
        {"Shift+Home selects up to the first line", Qt::Key_Home, Qt::ShiftModifier, 0, all},
    };
    // Records the horizontal position so each step can be checked against it.
    const int scrolled = grid->horizontalScrollBar()->value();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(grid, step.key, step.modifiers);
        EXPECT_EQ(w.grid().focusedLine(), step.focused);
        EXPECT_EQ(selected(), step.selected);
        // The view keeps its place sideways; End used to run to the last column.
        EXPECT_EQ(grid->horizontalScrollBar()->value(), scrolled);
    }
}

TEST_F(KeyboardTest, CtrlCCopiesTheSelectedUrlsWhenTheGridHasFocus)
{
    MainWindow& w = windowWithReport(5);
    ResultGridWidget* grid = w.gridWidget();
    // The lines are selected out of order, yet the clipboard lists them in view order, page1
    // before page3, each ending in CRLF.
    grid->selectLines({3, 1});
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("http://127.0.0.1/page1\r\nhttp://127.0.0.1/page3\r\n"));

    // Elsewhere Ctrl+C is the field's own copy.
    QLineEdit* startUrl = w.crawlerPanel()->startUrl();
    startUrl->setText(QStringLiteral("http://typed.example/"));
    startUrl->selectAll();
    // With the line edit focused, Ctrl+C runs the field's own copy of its selected text.
    QTest::keyClick(startUrl, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://typed.example/"));

    // No selected line: the clipboard keeps what it had.
    grid->selectLines({});
    // With no selected line, Ctrl+C changes nothing.
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://typed.example/"));
}

TEST_F(KeyboardTest, CtrlCInTheBlankStartUpGridCopiesNothing)
{
    MainWindow& w = makeWindow();
    w.show();
    // The clipboard is seeded with known text so that any copy would show.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    w.gridWidget()->setFocus();
    // The start-up grid has no rows, so Ctrl+A selects nothing and the following Ctrl+C leaves the
    // clipboard alone.
    QTest::keyClick(w.gridWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.gridWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}
