// The main window's menu bar: "Save Sitemap", "Save/Load Report" (with "Recent reports"),
// "Project Settings", "View" and "Help", every entry with its mnemonic, the standard shortcuts,
// and the entries that must rest while a scan runs.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class ProjectCommands;
class QAction;
class QMainWindow;
class QMenu;

class MainMenus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenus)
public:
    // What the entries outside the project commands do. A null handler leaves its entry out.
    struct Handlers {
        std::function<void()> showSettingsDialog;
        std::function<void()> toggleRawHeader;
        std::function<bool()> rawHeaderShown;
        std::function<void()> openHowToGuide;
        std::function<void()> openContactPage; // only when a support address is configured
        std::function<void()> showAboutWindow;
        std::function<void()> closeWindow;
        std::function<void(const std::string&)> openRecentReport;
    };

    MainMenus(QMainWindow& window, ProjectCommands& commands, Handlers handlers);

    // Shows the recent reports, newest first, numbered 1 to 8 as their mnemonics.
    void showRecentReports(const std::vector<std::string>& paths);
    // setIdleControlsEnabled for the menus: every export, report and CSV entry and "Project
    // Settings" rest during a scan; the menu headers stay enabled, so their lists still open.
    void setIdleEntriesEnabled(bool enabled);

    QMenu* saveSitemapMenu() const { return m_saveSitemapMenu; }
    QMenu* reportMenu() const { return m_reportMenu; }
    QMenu* recentReportsMenu() const { return m_recentMenu; }
    QMenu* viewMenu() const { return m_viewMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QAction* settingsAction() const { return m_settingsAction; }
    QAction* rawHeaderAction() const { return m_rawHeaderAction; }
    QAction* closeAction() const { return m_closeAction; }

private:
    void buildSaveSitemapMenu(QMainWindow& window, ProjectCommands& commands);
    void buildReportMenu(QMainWindow& window, ProjectCommands& commands);
    void buildViewMenu(QMainWindow& window);
    void buildHelpMenu(QMainWindow& window);

    Handlers m_handlers;
    bool m_idle = true;
    QMenu* m_saveSitemapMenu = nullptr;
    QMenu* m_reportMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_rawHeaderAction = nullptr;
    QAction* m_closeAction = nullptr;
};
