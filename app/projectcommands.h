// The menu commands that write or read project files: the four sitemap exports, the report
// (open and save, with the unsaved-changes prompt) and the CSV table. Toolkit-free: dialogs
// come through UserPrompts, the screen through CrawlScreen and two grid-update hooks.
#pragma once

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

    ProjectCommands(CrawlController& controller, CrawlScreen& screen, GridModel& grid, ProjectSettings& settings,
                    UserPrompts& prompts, GridHooks hooks);

    void exportXmlSitemap();  // "Google XML sitemap"
    void exportHtmlSitemapOfUrls();    // "HTML sitemap (url  in link)"
    void exportHtmlSitemapOfTitles();       // "HTML sitemap (title in link)"
    void exportUrlList();    // "Text file URLs"
    void openReport();              // "Open Report"
    void saveReport();              // "Save Report"
    void exportCsv();           // "Save as CSV file"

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

    CrawlController& m_controller;
    CrawlScreen& m_screen;
    GridModel& m_grid;
    ProjectSettings& m_settings;
    UserPrompts& m_prompts;
    GridHooks m_hooks;
    std::string m_lastCsvName;
    SitemapLimits m_sitemapLimits; // the CSV dialog remembers its last file name
};
