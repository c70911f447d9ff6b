// The main window: top band (crawler and tag panels), the result grid, the diagnostics views
// and the status bar. It is the crawl controller's screen, routes the menu entries to the
// commands that do the work, opens the report it is started with or that is dropped on it,
// and answers the close request.
#pragma once

#include "app/dialogfolders.h"
#include "app/mainmenus.h"
#include "app/projectcommands.h"
#include "app/recentreports.h"
#include "app/userprompts.h"
#include "app/weblinks.h"
#include "crawl/crawlcontroller.h"
#include "project/sitemaptags.h"
#include "settings/preferences.h"
#include "settings/projectsettings.h"
#include "view/gridmodel.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class AboutWindow;
class CrawlerPanelWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QUrl;
class RawHeaderWindow;
class ResultGridWidget;
class SettingsDialog;
class StatusBarPanels;
class UrlTagsWidget;

class MainWindow final : public QMainWindow, public CrawlScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)
public:
    struct Options {
        std::filesystem::path programFolder; // settings files and temporary.dat
        HttpClientFactory* clientFactory = nullptr;
        UserPrompts* prompts = nullptr;               // null: the real message boxes and file dialogs
        std::function<void(int)> terminate;           // null: end the process at once
        std::optional<std::string> startReport;       // opened once the window is on screen
        std::function<void(const QUrl&)> openUrl;     // null: the desktop's default application
        std::string productPageUrl = kProductPageUrl; // empty: the About window shows no link
        std::string supportUrl = kSupportUrl;         // empty: no "Contact" entry
    };

    explicit MainWindow(Options options);
    ~MainWindow() override;

    // CrawlScreen.
    void showMessage(const std::string& text) override;
    bool askYesNo(const std::string& text) override;
    void setStatusPanel(int panel, const std::string& text) override;
    void setWindowCaption(const std::string& text) override;
    void setStartButtonCaption(const std::string& text) override;
    std::string startUrlText() const override;
    void setStartUrlText(const std::string& text) override;
    bool stayInPath() const override;
    void setStayInPathEnabled(bool enabled) override;
    void setIdleControlsEnabled(bool enabled) override;
    void clearGridLines() override;
    void addGridLine(int32_t row) override;
    void refreshGrid() override;
    void clearRawHeader() override;
    void saveReport() override;
    bool diagnosticsOn() const override { return m_diagnosticsOn; }
    void setStateHistogram(const std::vector<std::string>& lines) override;
    void showActiveUrls(const std::vector<std::string>& lines) override;
    void clearActiveUrls() override;

    // Ctrl+Alt+F9 or Ctrl+Shift+F9: shows or hides the diagnostics views.
    void toggleDiagnostics();
    // loadSettings / saveSettings: the three files, working values, summary.
    void loadSettings();
    void saveSettings();

    void showSettingsDialog(); // "Project Settings": the settings dialog, modally
    void openHowToGuide();     // "Instructions (on line)": the user guide that ships with the program
    void openContactPage();    // "Contact"
    void showAboutWindow();    // "About": the About window, modally
    void openRecentReport(const std::string& path); // an entry of "Recent reports"

    // Parts, for tests and the program entry.
    CrawlController& controller() { return *m_controller; }
    ProjectCommands& commands() { return *m_commands; }
    GridModel& grid() { return *m_grid; }
    ResultGridWidget* gridWidget() const { return m_gridWidget; }
    CrawlerPanelWidget* crawlerPanel() const { return m_crawler; }
    UrlTagsWidget* tagsPanel() const { return m_tagsPanel; }
    RawHeaderWindow* rawHeaderWindow() const { return m_rawHeader; }
    SettingsDialog* settingsDialog() const { return m_settingsDialog; }
    AboutWindow* aboutWindow() const { return m_about; }
    ProjectSettings& settings() { return m_settings; }
    Preferences& preferences() { return m_preferences; }
    TagSettings& tags() { return m_tags; }
    RecentReports& recentReports() { return m_recentReports; }
    DialogFolders& dialogFolders() { return m_dialogFolders; }
    QLabel* statusPanel(int panel) const;
    QProgressBar* scanProgressBar() const;
    QPlainTextEdit* diagnosticsList() const { return m_activeUrlsView; }
    QPlainTextEdit* diagnosticsHistogram() const { return m_histogramView; }
    QPushButton* activeUrlsButton() const { return m_activeUrlsButton; }
    MainMenus& menus() const { return *m_menus; }
    QMenu* saveSitemapMenu() const { return m_menus->saveSitemapMenu(); }
    QMenu* reportMenu() const { return m_menus->reportMenu(); }
    QMenu* helpMenu() const { return m_menus->helpMenu(); }
    QAction* settingsAction() const { return m_menus->settingsAction(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createContents();
    void buildMenus();
    QWidget* buildCentral();
    // The start-up report waits for a handed-off list scan to end.
    void openStartReport();
    // Writes the preferences now (the recent list must survive a crash); a failure is left
    // for the save at closing to report, so that it never interrupts what the user is doing.
    void storePreferences();
    void openUrl(const QUrl& url);
    void flushStatusPanels() const;
    // True when the window may close.
    bool mayClose();
    // Saves the settings and ends the process.
    void saveSettingsAndExit();
    // Start/Abort button: an unsaved project prompts before a scan replaces it.
    void startOrAbortScan();
    // The raw-header window follows the focused line.
    void refreshRawHeader();
    void applyUrlTag(std::string_view tagName, const std::string& value);
    void placeFloatingDiagnostics();

    Options m_options;
    std::unique_ptr<UserPrompts> m_ownPrompts;
    UserPrompts* m_prompts = nullptr;
    ProjectSettings m_settings;
    Preferences m_preferences;
    DialogFolders m_dialogFolders;
    RecentReports m_recentReports;
    TagSettings m_tags;
    std::unique_ptr<CrawlController> m_controller;
    std::unique_ptr<GridModel> m_grid;
    std::unique_ptr<ProjectCommands> m_commands;
    bool m_diagnosticsOn = false;
    bool m_diagnosticsChordDown = false; // F9 went down with the diagnostics chord
    bool m_shownOnce = false;

    CrawlerPanelWidget* m_crawler = nullptr;
    UrlTagsWidget* m_tagsPanel = nullptr;
    ResultGridWidget* m_gridWidget = nullptr;
    QPlainTextEdit* m_activeUrlsView = nullptr;
    QPlainTextEdit* m_histogramView = nullptr;
    QPushButton* m_activeUrlsButton = nullptr;
    StatusBarPanels* m_statusPanels = nullptr;
    MainMenus* m_menus = nullptr;

    AboutWindow* m_about = nullptr;
    SettingsDialog* m_settingsDialog = nullptr;
    RawHeaderWindow* m_rawHeader = nullptr;
};
