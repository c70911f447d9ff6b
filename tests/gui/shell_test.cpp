// The shell without network: start-up state, menus, diagnostics, settings dialog, About,
// closing while idle and the global error handler.
#include "guifixture.h"

#include "app/aboutwindow.h"
#include "app/crawlerpanelwidget.h"
#include "base/textlines.h"
#include "settings/settingsdialog.h"
#include "view/rawheaderwindow.h"
#include "view/resultgridwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

namespace {

// Lists a menu's entries in order, with "-" for each separator, so a test can compare a menu's
// whole layout in one check.
std::vector<std::string> entryTexts(const QMenu* menu)
{
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : shownText(action));
    return texts;
}

} // namespace

TEST_F(GuiTest, StartsIdleWithBlankGridAndFirstStatusTexts)
{
    MainWindow& w = makeWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tarnwick"));
    // The window starts maximised. Its normal, unmaximised geometry is still checked to fit the
    // screen.
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // The test screen (800 by 600) is narrower than the designed 900-pixel minimum: the window
    // still fits it whole.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On failure, the message gives the normal geometry's size.
    EXPECT_TRUE(screen.contains(w.normalGeometry()))
        << w.normalGeometry().width() << "x" << w.normalGeometry().height();
    EXPECT_LE(w.minimumWidth(), screen.width());
    EXPECT_EQ(w.minimumHeight(), 400);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_EQ(w.statusPanel(0)->text(), QStringLiteral("URLs:"));
    EXPECT_EQ(w.statusPanel(1)->text(), QStringLiteral("Finished:"));
    EXPECT_EQ(w.statusPanel(2)->text(), QStringLiteral("Status:"));
    // The designed widths of the first three status panels while their texts are short: 220, 300
    // and 200.
    EXPECT_EQ(w.statusPanel(0)->width(), 220);
    EXPECT_EQ(w.statusPanel(1)->width(), 300);
    EXPECT_EQ(w.statusPanel(2)->width(), 200);
    // The settings summary is built from the first-run values: 20 streams, HTTP 1.1, a 30-second
    // timeout and the program's own user agent.
    EXPECT_EQ(w.statusPanel(3)->text(),
              QStringLiteral("Using 20 streams; HTTP version: 1.1; Timeout: 30sec; User Agent: Tarnwick v1.3; "));

    ResultGridWidget* grid = w.gridWidget();
    EXPECT_TRUE(w.grid().showsPlaceholder());
    // With no report, the placeholder grid still has 1001 rows and 10 columns, with a blank URL
    // cell.
    EXPECT_EQ(grid->model()->rowCount(), 1001);
    EXPECT_EQ(grid->model()->columnCount(), 10);
    // One of the ten columns is hidden, leaving nine on screen.
    EXPECT_TRUE(grid->isColumnHidden(columnIndex(GridColumn::LeftOutOfSitemap))) << "nine columns on screen";
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, columnIndex(GridColumn::Url)), Qt::DisplayRole).toString(),
              QString());
    EXPECT_EQ(grid->horizontalHeader()->height(), 20);
    EXPECT_FALSE(grid->horizontalHeader()->isSortIndicatorShown());
    // The placeholder ignores header clicks and opens no context menu.
    grid->horizontalHeader()->sectionClicked(columnIndex(GridColumn::Status));
    EXPECT_EQ(w.grid().sortColumn(), 0);
    // A null result means no context menu is shown.
    EXPECT_EQ(grid->prepareContextMenu(), nullptr);

    // The raw header window exists from the start but stays hidden unless the stored settings say
    // otherwise.
    EXPECT_FALSE(w.rawHeaderWindow()->isVisible());
    EXPECT_EQ(w.rawHeaderWindow()->windowTitle(), QStringLiteral("Raw Header"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(GuiTest, MenusHoldEveryEntryAndGreyOutDuringAScan)
{
    MainWindow& w = makeWindow();
    // The entries are compared exactly, spaces included.
    EXPECT_EQ(entryTexts(w.saveSitemapMenu()),
              (std::vector<std::string>{"Google XML sitemap", "HTML sitemap (url  in link)",
                                        "HTML sitemap (title in link)", "Text file URLs"}));
    // A separator keeps "Save as CSV file" apart from the report entries.
    EXPECT_EQ(entryTexts(w.reportMenu()),
              (std::vector<std::string>{"Open Report", "Save Report", "Recent reports", "-", "Save as CSV file"}));
    // Without a support address there is no "Contact" entry.
    EXPECT_EQ(entryTexts(w.helpMenu()), (std::vector<std::string>{"Instructions (on line)", "-", "About"}));
    EXPECT_EQ(shownText(w.settingsAction()), "Project Settings");
    // "Project Settings" is a plain action with no submenu.
    EXPECT_EQ(w.settingsAction()->menu(), nullptr);
    EXPECT_EQ(shownText(w.saveSitemapMenu()->menuAction()), "Save Sitemap");
    EXPECT_EQ(shownText(w.reportMenu()->menuAction()), "Save/Load Report");
    EXPECT_EQ(shownText(w.helpMenu()->menuAction()), "Help");

    // Some recent reports, so that their submenu takes part.
    w.recentReports().add((folder() / "a.sitemap").string());
    // During a scan, "Save Sitemap" and "Save/Load Report" stay openable, but every entry inside
    // them is disabled. Settings and the start URL fields are disabled too, while help stays
    // usable.
    w.setIdleControlsEnabled(false);
    for (QMenu* menu : {w.saveSitemapMenu(), w.reportMenu()}) {
        EXPECT_TRUE(menu->menuAction()->isEnabled());
        for (const QAction* action : menu->actions())
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_FALSE(w.settingsAction()->isEnabled());
    EXPECT_FALSE(w.crawlerPanel()->startUrl()->isEnabled());
    EXPECT_FALSE(w.crawlerPanel()->stayInPath()->isEnabled());
    for (const QAction* action : w.helpMenu()->actions())
        EXPECT_TRUE(action->isEnabled());

    // Leaving the scan state enables every report entry again.
    w.setIdleControlsEnabled(true);
    for (const QAction* action : w.reportMenu()->actions())
        EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(w.settingsAction()->isEnabled());
    EXPECT_TRUE(w.crawlerPanel()->startUrl()->isEnabled());
}

TEST_F(GuiTest, CtrlAltF9AndCtrlShiftF9ToggleDiagnosticsAndOtherChordsDoNothing)
{
    MainWindow& w = makeWindow();
    w.show();
    // The keys go to the start URL field, and the second release goes to the grid, so the chord
    // works from more than one widget.
    QWidget* target = w.crawlerPanel()->startUrl();
    // There are four flags: the list, the histogram and the active-URLs button are visible, and
    // diagnostics are on. All four must change together.
    const auto shown = [&w] {
        return std::vector<bool>{w.diagnosticsList()->isVisible(), w.diagnosticsHistogram()->isVisible(),
                                 w.activeUrlsButton()->isVisible(), w.diagnosticsOn()};
    };
    // At start-up all four flags are off.
    const std::vector<bool> hidden(4, false);
    EXPECT_EQ(shown(), hidden);

    struct Chord {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool toggles;
    } const chords[] = {
        {"F9 alone", Qt::NoModifier, false},
        {"Ctrl+F9", Qt::ControlModifier, false},
        {"Alt+F9", Qt::AltModifier, false},
        {"Shift+F9", Qt::ShiftModifier, false},
        {"Alt+Shift+F9", Qt::AltModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+F9", Qt::ControlModifier | Qt::AltModifier, true},
        {"Ctrl+Alt+Shift+F9", Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true},
        // What an X server leaves to the program: it keeps Ctrl+Alt+F9 to switch terminals.
        {"Ctrl+Shift+F9", Qt::ControlModifier | Qt::ShiftModifier, true},
    };
    for (const Chord& chord : chords) {
        SCOPED_TRACE(chord.name);
        // A release alone toggles, so the chord acts on F9's release, not its press.
        QTest::keyRelease(target, Qt::Key_F9, chord.modifiers);
        EXPECT_EQ(shown(), chord.toggles ? std::vector<bool>(4, true) : hidden);
        if (chord.toggles) {
            // A second release of the same chord, from another widget, turns diagnostics off
            // again.
            QTest::keyRelease(w.gridWidget(), Qt::Key_F9, chord.modifiers);
            EXPECT_EQ(shown(), hidden);
        }
        // Modifiers let go before F9: the chord still counts, once.
        QTest::keyPress(target, Qt::Key_F9, chord.modifiers);
        QTest::keyRelease(target, Qt::Key_F9, Qt::NoModifier);
        EXPECT_EQ(shown(), chord.toggles ? std::vector<bool>(4, true) : hidden);
        QTest::keyPress(target, Qt::Key_F9, Qt::NoModifier);
        QTest::keyRelease(target, Qt::Key_F9, Qt::NoModifier);
        EXPECT_EQ(shown(), chord.toggles ? std::vector<bool>(4, true) : hidden);
        // Diagnostics are turned off again, so each chord starts from the hidden state.
        if (chord.toggles)
            w.toggleDiagnostics();
    }
}

TEST_F(GuiTest, SettingsDialogOkWritesTheFileAndCancelRestoresIt)
{
    MainWindow& w = makeWindow();
    SettingsDialog* dialog = w.settingsDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Project Settings"));
    EXPECT_EQ(dialog->connectionsBox()->currentText(), QStringLiteral("20"));
    EXPECT_EQ(dialog->httpVersionBox()->currentText(), QStringLiteral("HTTP/1.1"));
    EXPECT_EQ(dialog->presetBox()->currentText(), QStringLiteral("Google"));
    EXPECT_FALSE(dialog->presetText()->isEnabled());
    EXPECT_TRUE(dialog->customOnBox()->isChecked());
    EXPECT_EQ(dialog->customText()->text(), QStringLiteral("Tarnwick v1.3"));
    // The allowed ranges: redirections 1 to 100, timeout up to 180, maximum length 10 to 2000.
    EXPECT_EQ(dialog->redirectionsBox()->minimum(), 1);
    EXPECT_EQ(dialog->redirectionsBox()->maximum(), 100);
    EXPECT_EQ(dialog->timeoutBox()->maximum(), 180);
    EXPECT_EQ(dialog->maxLengthBox()->minimum(), 10);
    EXPECT_EQ(dialog->maxLengthBox()->maximum(), 2000);

    // OK without changes writes the first-run values.
    bool cancelFocused = false;
    // showSettingsDialog blocks in the dialog's own event loop. A zero-delay timer runs once that
    // loop is running and acts as the user inside it.
    QTimer::singleShot(0, dialog, [&] {
        // Cancel holds the focus when the dialog opens.
        cancelFocused = dialog->focusWidget() == dialog->cancelButton();
        dialog->okButton()->click();
    });
    w.showSettingsDialog();
    EXPECT_TRUE(cancelFocused);
    // OK with no changes writes eight values in a fixed order and also creates filter.dat and
    // settings2.dat.
    EXPECT_EQ(loadListFromFile(folder() / "settings.dat"),
              (std::vector<std::string>{"7", "1", "1", "-1", "Tarnwick v1.3", "0", "10", "30"}));
    EXPECT_TRUE(std::filesystem::exists(folder() / "filter.dat"));
    EXPECT_TRUE(std::filesystem::exists(folder() / "settings2.dat"));

    // Cancel: the file's values come back; the exclusions, which no file holds, stay as typed.
    QTimer::singleShot(0, dialog, [&] {
        // Connections and timeout are changed to index 0 and 99 before Cancel.
        dialog->connectionsBox()->setCurrentIndex(0);
        dialog->timeoutBox()->setValue(99);
        dialog->exclusionsOnBox()->setChecked(true);
        dialog->exclusionsText()->setPlainText(QStringLiteral("logout\n?sort="));
        dialog->cancelButton()->click();
    });
    w.showSettingsDialog();
    // Cancel brings back the file's 7 and 30. The exclusion text is kept and split into one entry
    // per line.
    EXPECT_EQ(w.settings().connectionsIndex, 7);
    EXPECT_EQ(w.settings().timeoutSeconds, 30);
    EXPECT_TRUE(w.settings().exclusionsOn);
    EXPECT_EQ(w.settings().exclusions, (std::vector<std::string>{"logout", "?sort="}));

    // An emptied custom text comes back off and the preset's text is used.
    QTimer::singleShot(0, dialog, [&] {
        // With the custom text emptied, OK cannot keep the custom agent on.
        dialog->presetBox()->setCurrentText(QStringLiteral("IE9"));
        dialog->customText()->clear();
        dialog->okButton()->click();
    });
    w.showSettingsDialog();
    // The box comes back unticked and its text back at the default. The IE9 preset's agent is used
    // and shown in the fourth status panel.
    EXPECT_FALSE(dialog->customOnBox()->isChecked());
    EXPECT_EQ(dialog->customText()->text(), QStringLiteral("Tarnwick v1.3"));
    EXPECT_EQ(w.controller().data().userAgent, "Mozilla/5.0 (Windows; U; MSIE 9.0; WIndows NT 9.0; en-US))");
    EXPECT_TRUE(w.statusPanel(3)->text().contains(QStringLiteral("User Agent: Mozilla/5.0 (Windows; U; MSIE 9.0")));
}

TEST_F(GuiTest, SettingsDialogEscAndCloseButtonActExactlyLikeCancel)
{
    MainWindow& w = makeWindow();
    SettingsDialog* dialog = w.settingsDialog();
    // Saved values to come back to (without a settings file the time-out keeps what it holds).
    QTimer::singleShot(0, dialog, [dialog] { dialog->okButton()->click(); });
    dialog->showModal();
    const std::vector<std::string> saved = loadListFromFile(folder() / "settings.dat");
    // The three ways of leaving the dialog, each run against the same edits.
    struct WayOut {
        const char* name;
        std::function<void()> leave;
    } const waysOut[] = {
        {"Cancel", [dialog] { dialog->cancelButton()->click(); }},
        {"Esc", [dialog] { QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape); }},
        {"the window's close button", [dialog] { dialog->close(); }},
    };
    for (const WayOut& way : waysOut) {
        SCOPED_TRACE(way.name);
        // The typed exclusion differs for each way out, so a value left by an earlier pass cannot
        // satisfy this one.
        const std::string typed = std::string("logout-") + way.name;
        QTimer::singleShot(0, dialog, [&] {
            dialog->connectionsBox()->setCurrentIndex(0);
            dialog->timeoutBox()->setValue(99);
            dialog->maxLengthOnBox()->setChecked(true);
            dialog->maxLengthBox()->setValue(321);
            dialog->exclusionsOnBox()->setChecked(true);
            dialog->exclusionsText()->setPlainText(QString::fromStdString(typed));
            way.leave();
        });
        // Each way out returns Rejected and hides the dialog.
        EXPECT_EQ(dialog->showModal(), QDialog::Rejected);
        EXPECT_FALSE(dialog->isVisible());
        // What the files hold comes back; what no file holds stays as typed.
        EXPECT_EQ(w.settings().timeoutSeconds, 30);
        EXPECT_EQ(dialog->timeoutBox()->value(), 30);
        EXPECT_EQ(dialog->connectionsBox()->currentText(), QStringLiteral("20"));
        // The maximum length and its 321 stay as typed, like the exclusions.
        EXPECT_TRUE(w.settings().maxLengthOn);
        EXPECT_EQ(w.settings().maxLength, 321);
        EXPECT_TRUE(w.settings().exclusionsOn);
        EXPECT_EQ(w.settings().exclusions, std::vector<std::string>{typed});
        // settings.dat itself is not rewritten.
        EXPECT_EQ(loadListFromFile(folder() / "settings.dat"), saved);
    }
}

TEST_F(GuiTest, AboutWindowClosesOnAnyKeyAndItsLinkChangesColour)
{
    MainWindow& w
        = makeWindow([](MainWindow::Options& options) { options.productPageUrl = "https://www.example.org/"; });
    AboutWindow* about = w.aboutWindow();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    // The window is at least 327 by 175 pixels.
    EXPECT_GE(about->width(), 327);
    EXPECT_GE(about->height(), 175);
    QStringList texts;
    for (const QLabel* label : about->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Tarnwick v1.3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("More software, contact, tech support:")));

    QLabel* link = about->linkLabel();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("https://www.example.org/"));
    // The link is blue, turns red while the mouse is over it, and turns blue again when the mouse
    // leaves.
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    bool wasVisible = false;
    // Inside the modal loop, the timer notes that the window is showing and then presses Q, a key
    // with no special role.
    QTimer::singleShot(0, about, [&] {
        wasVisible = about->isVisible();
        QTest::keyClick(about->focusWidget() ? about->focusWidget() : about, Qt::Key_Q);
    });
    // showAboutWindow returns only once the key has closed the window.
    w.showAboutWindow();
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(about->isVisible());
}

TEST_F(GuiTest, WithoutConfiguredAddressesNothingLeadsToAWebPage)
{
    MainWindow& w = makeWindow();
    // Without a product page there is no link label and no "More software" line. Without a support
    // address there is no "Contact" entry.
    EXPECT_EQ(w.aboutWindow()->linkLabel(), nullptr);
    for (const QLabel* label : w.aboutWindow()->findChildren<QLabel*>())
        EXPECT_NE(label->text(), QStringLiteral("More software, contact, tech support:"));
    for (const QAction* action : w.helpMenu()->actions())
        EXPECT_NE(shownText(action), "Contact");
}

TEST_F(GuiTest, ContactEntryOpensTheConfiguredSupportAddress)
{
    MainWindow& w
        = makeWindow([](MainWindow::Options& options) { options.supportUrl = "https://www.example.org/support"; });
    QAction* contact = menuEntry(w.helpMenu(), "Contact");
    ASSERT_NE(contact, nullptr);
    contact->trigger();
    // openedUrls holds each address the window asked to open, here only the configured support
    // address.
    EXPECT_EQ(openedUrls, std::vector<QUrl>{QUrl(QStringLiteral("https://www.example.org/support"))});
}

TEST_F(GuiTest, HowToGuideOpensTheUserGuideThatShipsWithTheProgram)
{
    MainWindow& w = makeWindow();
    menuEntry(w.helpMenu(), "Instructions (on line)")->trigger();
    ASSERT_EQ(openedUrls.size(), 1u);
    EXPECT_TRUE(openedUrls[0].isLocalFile()) << openedUrls[0].toString().toStdString();
    // The guide is a local file named user-guide.html that must exist on disk.
    EXPECT_TRUE(openedUrls[0].toLocalFile().endsWith(QStringLiteral("/user-guide.html")));
    EXPECT_TRUE(std::filesystem::is_regular_file(openedUrls[0].toLocalFile().toStdString()));
    // No message was shown while opening the guide.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(GuiTest, ClosingWhileIdleAsksNothingSavesSettingsAndEndsWithZero)
{
    MainWindow& w = makeWindow();
    w.show();
    w.close();
    EXPECT_TRUE(prompts.questions.empty());
    // Closing while idle records a single exit code, 0, without any question.
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_TRUE(std::filesystem::exists(folder() / "settings.dat"));
    // The last value stores whether the raw header window is shown: "-1" opens it at start-up in
    // the next test, and it is "0" here because the window was never shown.
    EXPECT_EQ(loadListFromFile(folder() / "settings2.dat").back(), "0");
}

TEST_F(GuiTest, ErrorsFromHandlersReachTheGlobalHandler)
{
    MainWindow& w = makeWindow();
    w.show();
    // A start URL without a host fails inside the Start handler.
    w.crawlerPanel()->startUrl()->setText(QStringLiteral("http://"));
    w.crawlerPanel()->startButton()->click();
    EXPECT_EQ(errors, std::vector<std::string>{"Host field is empty"});
    EXPECT_EQ(w.crawlerPanel()->startButton()->text(), QStringLiteral("Start"));

    // A start URL of the wrong scheme is a plain notice.
    w.crawlerPanel()->startUrl()->setText(QStringLiteral("ftp://example.org/"));
    w.crawlerPanel()->startButton()->click();
    // A wrong scheme gives a message, not an error.
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Url is not valid! It must begin with http or https"});
}

TEST_F(GuiTest, RawHeaderWindowRestoresItsGeometryAndShownStateAtStartUp)
{
    // The values are x, y, width, height and the shown flag, as the checks in this test and the
    // next one read them.
    saveListToFile({"100", "120", "400", "300", "-1"}, folder() / "settings2.dat");
    MainWindow& w = makeWindow();
    RawHeaderWindow* raw = w.rawHeaderWindow();
    EXPECT_TRUE(raw->isVisible());
    EXPECT_EQ(raw->size(), QSize(400, 300));
    // The raw header window stays on top of other windows.
    EXPECT_TRUE(raw->windowFlags() & Qt::WindowStaysOnTopHint);
    // The raw window is closed before the main window, so the stored flag becomes "0".
    raw->close();
    w.close();
    EXPECT_EQ(loadListFromFile(folder() / "settings2.dat").back(), "0");
}

TEST_F(GuiTest, RawHeaderWindowSavedOutOfReachOpensOnTheScreen)
{
    // Saved on a larger screen, or at a smaller scale factor than this run's.
    saveListToFile({"5000", "4000", "379", "296", "-1"}, folder() / "settings2.dat");
    MainWindow& w = makeWindow();
    RawHeaderWindow* raw = w.rawHeaderWindow();
    ASSERT_TRUE(raw->isVisible());
    const QRect available = raw->screen()->availableGeometry();
    // The window is moved inside the available area while its size stays 379 by 296.
    EXPECT_TRUE(available.contains(QRect(raw->pos(), raw->size()))) << raw->x() << "," << raw->y();
    EXPECT_EQ(raw->size(), QSize(379, 296));
    w.close();
    const std::vector<std::string> saved = loadListFromFile(folder() / "settings2.dat");
    // On close, the corrected position is stored, not 5000,4000.
    EXPECT_EQ(std::stoi(saved[0]), raw->x());
    EXPECT_EQ(std::stoi(saved[1]), raw->y());
}
