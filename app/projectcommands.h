// The menu commands that write or read project files: the four sitemap exports, the report
// (open and save, with the unsaved-changes prompt) and the CSV table. Toolkit-free: dialogs
// come through UserPrompts, the screen through CrawlScreen and two grid-update hooks. Every
// dialog starts in the folder last used for its kind of file, and every report opened or
// saved goes to the top of the recent list.
#pragma once

#include "app/dialogfolders.h"
#include "app/recentreports.h"
#include "app/userprompts.h"
#include "crawl/crawlcontroller.h"
#include "project/xmlsitemap.h"
#include "view/gridmodel.h"

#include <functional>
#include <optional>
#include <string>

class ProjectCommands {
public:
    struct GridHooks {
        std::function<void()> beginUpdate;
        std::function<void()> endUpdate;
        std::function<void()> clearRawHeader;
    };

    struct FileHistory {
        DialogFolders& folders;
        RecentReports& recentReports;
    };

    ProjectCommands(CrawlController& controller, CrawlScreen& screen, GridModel& grid, ProjectSettings& settings,
                    UserPrompts& prompts, GridHooks hooks, FileHistory history);

    void exportXmlSitemap();          // "Google XML sitemap"
    void exportHtmlSitemapOfUrls();   // "HTML sitemap (url  in link)"
    void exportHtmlSitemapOfTitles(); // "HTML sitemap (title in link)"
    void exportUrlList();             // "Text file URLs"
    void openReport();                // "Open Report"
    // Opens a report chosen without the dialog (a recent entry, a dropped file, the start-up
    // argument), after the same unsaved-changes question.
    void openReportFile(const std::string& fileName);
    void saveReport(); // "Save Report"
    void exportCsv();  // "Save as CSV file"

    // The unsaved-changes prompt: true when the asking action may go on. Yes runs "Save
    // Report" and abandons the action, whatever the save dialog then does.
    bool confirmDiscardUnsaved();

    // For tests: smaller limits make a split sitemap out of a few rows.
    void setSitemapLimits(const SitemapLimits& limits) { m_sitemapLimits = limits; }

private:
    void exportHtmlSitemap(bool titleInLink, const FileDialogRequest& request);
    // The base URL of a split sitemap's files, asked until valid; nothing when cancelled.
    std::optional<std::string> askSitemapBase(const XmlSitemapPlan& plan);
    void saveReportAs(const FileDialogRequest& request);
    // Replaces the project with the report's rows and settings.
    void loadReport(const std::string& fileName);
    // The dialogs, started in the kind's folder; a chosen file's folder is remembered.
    FileDialogRequest request(FileKind kind, std::string filter, std::string extension,
                              std::string initialName = {}) const;
    std::optional<std::string> chooseSaveFile(FileKind kind, const FileDialogRequest& request);
    std::optional<std::string> chooseOpenFile(FileKind kind, const FileDialogRequest& request);

    CrawlController& m_controller;
    CrawlScreen& m_screen;
    GridModel& m_grid;
    ProjectSettings& m_settings;
    UserPrompts& m_prompts;
    GridHooks m_hooks;
    FileHistory m_history;
    std::string m_lastCsvName; // the CSV dialog offers its last file name again
    SitemapLimits m_sitemapLimits;
};
