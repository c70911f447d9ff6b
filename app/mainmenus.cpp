/*
 * Builds the main window's menu bar from ProjectCommands and a set of handler functions, every
 * entry running through guarded so that an exception becomes a message instead of escaping the
 * slot. MainMenus is a child QObject of the window and the context of every connection, so the
 * connections end with it. After building, it keeps two things in step: the Recent reports
 * submenu, rebuilt from a path list, and an idle flag. setIdleEntriesEnabled sets that flag and
 * showRecentReports reads it, so a list shown during a scan keeps its submenu disabled.
 */
#include "app/mainmenus.h"

#include "app/errorhandler.h"
#include "app/projectcommands.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// Connects a menu entry to a handler that runs through the global error handler.
template <typename F>
void onTriggered(QAction* action, QObject* context, F handler)
{
    // The handler is copied into the lambda, and the triggered signal's checked argument is
    // dropped.
    QObject::connect(action, &QAction::triggered, context, [handler] { guarded(handler); });
}

// A file name shown as a menu text: an "&" in it is a character, not a mnemonic.
QString menuText(const std::string& path)
{
    // The "&" doubling makes "R&D.rep" show as "R&D.rep" instead of underlining the D.
    QString text = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

} // namespace

MainMenus::MainMenus(QMainWindow& window, ProjectCommands& commands, Handlers handlers)
    : QObject(&window)
    , m_handlers(std::move(handlers))
{
    // Each call appends to the bar, so this order is the order of the headers on screen.
    buildSaveSitemapMenu(window, commands);
    buildReportMenu(window, commands);
    // A bare action on the bar: it opens the dialog directly, with no menu.
    m_settingsAction = window.menuBar()->addAction(QStringLiteral("&Project Settings"));
    onTriggered(m_settingsAction, this, [this] { m_handlers.showSettingsDialog(); });
    buildViewMenu(window);
    buildHelpMenu(window);

    // Ctrl+Q closes the window the way its close button does, questions included; it works
    // during a scan, so it is the window's own shortcut rather than a report menu entry.
    m_closeAction = new QAction(QStringLiteral("Close"), &window);
    m_closeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // WindowShortcut lets Ctrl+Q work from any widget of the main window, including while a scan
    // keeps other entries disabled.
    m_closeAction->setShortcutContext(Qt::WindowShortcut);
    window.addAction(m_closeAction);
    onTriggered(m_closeAction, this, [this] { m_handlers.closeWindow(); });
}

void MainMenus::buildSaveSitemapMenu(QMainWindow& window, ProjectCommands& commands)
{
    m_saveSitemapMenu = window.menuBar()->addMenu(QStringLiteral("&Save Sitemap"));
    onTriggered(m_saveSitemapMenu->addAction(QStringLiteral("&Google XML sitemap")), this,
                [&commands] { commands.exportXmlSitemap(); });
    onTriggered(m_saveSitemapMenu->addAction(QStringLiteral("HTML sitemap (&url  in link)")), this,
                [&commands] { commands.exportHtmlSitemapOfUrls(); });
    onTriggered(m_saveSitemapMenu->addAction(QStringLiteral("HTML sitemap (&title in link)")), this,
                [&commands] { commands.exportHtmlSitemapOfTitles(); });
    onTriggered(m_saveSitemapMenu->addAction(QStringLiteral("Text &file URLs")), this,
                [&commands] { commands.exportUrlList(); });
}

void MainMenus::buildReportMenu(QMainWindow& window, ProjectCommands& commands)
{
    m_reportMenu = window.menuBar()->addMenu(QStringLiteral("Save/Load &Report"));
    QAction* open = m_reportMenu->addAction(QStringLiteral("&Open Report"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    onTriggered(open, this, [&commands] { commands.openReport(); });
    QAction* save = m_reportMenu->addAction(QStringLiteral("&Save Report"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    onTriggered(save, this, [&commands] { commands.saveReport(); });
    m_recentMenu = m_reportMenu->addMenu(QStringLiteral("&Recent reports"));
    m_reportMenu->addSeparator();
    onTriggered(m_reportMenu->addAction(QStringLiteral("Save as &CSV file")), this,
                [&commands] { commands.exportCsv(); });
    // Starts with an empty, disabled submenu; the window fills it once the menus exist.
    showRecentReports({});
}

void MainMenus::buildViewMenu(QMainWindow& window)
{
    m_viewMenu = window.menuBar()->addMenu(QStringLiteral("&View"));
    // Closing the raw-header window only hides it; this brings it back (and hides it again).
    m_rawHeaderAction = m_viewMenu->addAction(QStringLiteral("&Raw Header"));
    m_rawHeaderAction->setCheckable(true);
    m_rawHeaderAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    onTriggered(m_rawHeaderAction, this, [this] {
        m_handlers.toggleRawHeader();
        // Triggering has already flipped the check mark; it is set again from the window's real
        // state in case the toggle did not take.
        m_rawHeaderAction->setChecked(m_handlers.rawHeaderShown());
    });
    // The raw-header window can be hidden by its own close button, which this action does not see,
    // so the mark is refreshed each time the menu opens.
    connect(m_viewMenu, &QMenu::aboutToShow, this,
            [this] { m_rawHeaderAction->setChecked(m_handlers.rawHeaderShown()); });
}

void MainMenus::buildHelpMenu(QMainWindow& window)
{
    m_helpMenu = window.menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* guide = m_helpMenu->addAction(QStringLiteral("&Instructions (on line)"));
    guide->setShortcut(QKeySequence(Qt::Key_F1));
    onTriggered(guide, this, [this] { m_handlers.openHowToGuide(); });
    // The Contact entry exists only when a handler was given.
    if (m_handlers.openContactPage)
        onTriggered(m_helpMenu->addAction(QStringLiteral("&Contact")), this, [this] { m_handlers.openContactPage(); });
    m_helpMenu->addSeparator();
    onTriggered(m_helpMenu->addAction(QStringLiteral("&About")), this, [this] { m_handlers.showAboutWindow(); });
}

void MainMenus::showRecentReports(const std::vector<std::string>& paths)
{
    m_recentMenu->clear();
    int number = 0;
    for (const std::string& path : paths) {
        ++number;
        // The second path "/r/a&b.rep" becomes "&2 /r/a&&b.rep", shown as "2 /r/a&b.rep" with the
        // 2 as mnemonic.
        QAction* entry = m_recentMenu->addAction(QStringLiteral("&%1 ").arg(number) + menuText(path));
        // The path is captured by value, so each entry keeps its own copy after the vector is
        // gone.
        onTriggered(entry, this, [this, path] { m_handlers.openRecentReport(path); });
    }
    // The submenu header follows the idle flag, so a refresh during a scan does not enable it.
    m_recentMenu->menuAction()->setEnabled(m_idle && !paths.empty());
}

void MainMenus::setIdleEntriesEnabled(bool enabled)
{
    m_idle = enabled;
    // These action lists include the Recent reports header and separators; the top-level headers
    // themselves are not in them and stay enabled.
    for (QMenu* menu : {m_saveSitemapMenu, m_reportMenu}) {
        for (QAction* action : menu->actions())
            action->setEnabled(enabled);
        menu->menuAction()->setEnabled(true);
    }
    // An empty list has nothing to open.
    m_recentMenu->menuAction()->setEnabled(enabled && !m_recentMenu->isEmpty());
    m_settingsAction->setEnabled(enabled);
}
