/*
 * Carries out the file commands against the crawl controller's data. Each export asks for a name
 * through chooseSaveFile, which remembers the folder per file kind, then writes the rows the grid
 * displays, in its order. An XML sitemap whose plan splits it into numbered files and an index
 * first needs a base URL from the user. Saving a report stores the screen's start URL and the page
 * count. Loading one resets the grid and status panels through the hooks and screen calls while
 * readReportFile fills the rows. Reports saved or opened go to the recent list, and one that fails
 * to read is dropped from it.
 */
#include "app/projectcommands.h"

#include "base/fileerror.h"
#include "project/csvexport.h"
#include "project/htmlsitemap.h"
#include "project/reportfile.h"
#include "project/xmlsitemap.h"

#include <QDate>
#include <QLocale>

#include <chrono>

ProjectCommands::ProjectCommands(CrawlController& controller, CrawlScreen& screen, GridModel& grid,
                                 ProjectSettings& settings, UserPrompts& prompts, GridHooks hooks, FileHistory history)
    : m_controller(controller)
    , m_screen(screen)
    , m_grid(grid)
    , m_settings(settings)
    , m_prompts(prompts)
    , m_hooks(std::move(hooks))
    , m_history(history)
{}

// The start folder comes from the folder history for the kind, so sitemap, report and CSV dialogs
// each reopen where their own kind was last chosen.
FileDialogRequest ProjectCommands::request(FileKind kind, std::string filter, std::string extension,
                                           std::string initialName) const
{
    return {std::move(filter), std::move(extension), std::move(initialName), m_history.folders.startFolder(kind)};
}

std::optional<std::string> ProjectCommands::chooseSaveFile(FileKind kind, const FileDialogRequest& request)
{
    auto name = m_prompts.saveFileName(request);
    // Only a chosen file updates the remembered folder; a cancelled dialog leaves it as it was.
    if (name)
        m_history.folders.remember(kind, *name);
    return name;
}

std::optional<std::string> ProjectCommands::chooseOpenFile(FileKind kind, const FileDialogRequest& request)
{
    auto name = m_prompts.openFileName(request);
    if (name)
        m_history.folders.remember(kind, *name);
    return name;
}

void ProjectCommands::exportXmlSitemap()
{
    const auto name = chooseSaveFile(
        FileKind::Sitemap,
        request(FileKind::Sitemap, "Google XML sitemap file|*.xml|XML sitemap, gzip-compressed|*.xml.gz", "xml"));
    if (!name)
        return;
    const RowTable& rows = m_controller.data().rows;
    // The date is today's in ISO form (YYYY-MM-DD); the base URL stays empty unless the plan needs
    // an index.
    XmlSitemapTarget target{*name, {}, QDate::currentDate().toString(Qt::ISODate).toStdString(), m_sitemapLimits};
    const XmlSitemapPlan plan = planXmlSitemap(rows, m_grid.displayRows(), target.limits);
    // Only a split sitemap asks for a base URL, and cancelling that question abandons the export
    // before anything is written.
    if (plan.needsIndex()) {
        const auto base = askSitemapBase(plan);
        if (!base)
            return;
        target.baseUrl = *base;
    }
    writeXmlSitemap(target, rows, m_grid.displayRows());
    // Warnings are worked out after writing and shown together in one message, separated by blank
    // lines; with none, no message appears.
    const std::vector<std::string> warnings = xmlSitemapWarnings(plan, sitemapOrigins(rows, m_grid.displayRows()));
    if (!warnings.empty()) {
        std::string text;
        for (const std::string& warning : warnings)
            text += (text.empty() ? "" : "\n\n") + warning;
        m_prompts.message(text);
    }
}

std::optional<std::string> ProjectCommands::askSitemapBase(const XmlSitemapPlan& plan)
{
    const std::string question = "The sitemap lists " + std::to_string(plan.pages)
        + " pages, more than one file may hold. " + "It is written as " + std::to_string(plan.files)
        + " numbered files and an index that names them by address.\n\n"
        + "Address of the folder the files will be served from:";
    // The first suggestion comes from sitemapBaseFor, using the start URL and the displayed rows;
    // after a rejected answer, the user's own text is offered again so that it can be corrected.
    std::string answer = sitemapBaseFor(m_screen.startUrlText(), m_controller.data().rows, m_grid.displayRows());
    for (;;) {
        const auto text = m_prompts.askText(question, answer);
        if (!text)
            return std::nullopt;
        if (const auto base = sitemapBaseUrl(*text))
            return base;
        m_prompts.message("The address must be an absolute http or https URL, such as https://www.example.org/.");
        answer = *text;
    }
}

void ProjectCommands::exportHtmlSitemapOfUrls()
{
    exportHtmlSitemap(false, request(FileKind::Sitemap, "Html files|*.html", "html"));
}

void ProjectCommands::exportHtmlSitemapOfTitles()
{
    exportHtmlSitemap(true, request(FileKind::Sitemap, "HTML files|*.html", "html"));
}

void ProjectCommands::exportHtmlSitemap(bool titleInLink, const FileDialogRequest& dialog)
{
    const auto name = chooseSaveFile(FileKind::Sitemap, dialog);
    if (!name)
        return;
    // The date uses the system locale's short format, unlike the ISO date in the XML sitemap.
    const std::string date
        = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toLocal8Bit().toStdString();
    ::writeHtmlSitemap(*name, m_controller.data().rows, m_grid.displayRows(), titleInLink, date);
}

void ProjectCommands::exportUrlList()
{
    const auto name = chooseSaveFile(FileKind::Sitemap, request(FileKind::Sitemap, "Text files|*.txt", "txt"));
    if (!name)
        return;
    writeUrlList(*name, m_controller.data().rows, m_grid.displayRows());
}

bool ProjectCommands::confirmDiscardUnsaved()
{
    return m_controller.confirmDiscardUnsaved();
}

void ProjectCommands::saveReport()
{
    saveReportAs(request(FileKind::Report, "Tarnwick file|*.sitemap", "sitemap"));
}

void ProjectCommands::saveReportAs(const FileDialogRequest& dialog)
{
    const auto name = chooseSaveFile(FileKind::Report, dialog);
    if (!name)
        return;
    CrawlData& data = m_controller.data();
    // The start URL is read from the screen field at save time.
    const ReportValues values{m_screen.startUrlText(), data.pagesInSitemap};
    writeReportFile(*name, data.rows, m_grid.displayRows(), values, m_settings);
    // The modified flag and the caption are reset only after writeReportFile returns; if it
    // throws, the project stays marked unsaved.
    data.projectModified = false;
    m_screen.setWindowCaption(std::string(kApplicationTitle));
    m_history.recentReports.add(*name);
}

void ProjectCommands::openReport()
{
    // A false answer stops the command before any file dialog opens.
    if (!confirmDiscardUnsaved())
        return;
    const auto name = chooseOpenFile(FileKind::Report, request(FileKind::Report, "Tarnwick file|*.sitemap", "sitemap"));
    if (!name)
        return;
    loadReport(*name);
}

void ProjectCommands::openReportFile(const std::string& fileName)
{
    if (!confirmDiscardUnsaved())
        return;
    loadReport(fileName);
}

void ProjectCommands::loadReport(const std::string& fileName)
{
    CrawlData& data = m_controller.data();
    // Cleared before reading, so even a failed load leaves the project marked unmodified.
    data.projectModified = false;

    // The values start as the current start URL and page count, and WriteBack puts whatever they
    // hold back on the screen and into the data.
    ReportValues values{m_screen.startUrlText(), data.pagesInSitemap};
    // Whatever the reader took before a failure stays in force, like values typed by hand.
    struct WriteBack {
        ProjectCommands& self;
        ReportValues& values;
        // Runs whether readReportFile returns or throws.
        ~WriteBack()
        {
            self.m_screen.setStartUrlText(values.startUrl);
            self.m_controller.data().pagesInSitemap = values.pagesInSitemap;
        }
    } writeBack{*this, values};

    ReportLoadHooks hooks;
    // Called from inside readReportFile, so it sees the settings and values the reader has taken
    // so far. It empties the grid and opens the grid update that endUpdate closes after reading.
    hooks.beforeRows = [&] {
        // The restored connection count is the working value from now on.
        m_controller.setWorkingSettings(WorkingSettings{m_settings.connections(), data.httpVersion, data.userAgent});
        data.pagesInSitemap = values.pagesInSitemap;
        m_controller.status().refresh();
        // The visible count stays zero while rows are read and is set to the loaded count
        // afterwards.
        data.visibleRowCount = 0;
        m_screen.clearGridLines();
        if (m_hooks.beginUpdate)
            m_hooks.beginUpdate();
    };
    hooks.addLine = [&](int32_t row) { m_screen.addGridLine(row); };
    int32_t loaded = 0;
    try {
        loaded = readReportFile(fileName, data.rows, values, m_settings, hooks);
    } catch (const FileError&) {
        // A report that is gone or unreadable is no longer offered as a recent one.
        m_history.recentReports.remove(fileName);
        throw;
    }
    data.visibleRowCount = loaded;
    if (m_hooks.endUpdate)
        m_hooks.endUpdate();

    data.statusText = std::string(kShowingReport);
    if (m_hooks.clearRawHeader)
        m_hooks.clearRawHeader();
    // The panels are worked out from the grid's line count, the page count read from the report
    // and the status text.
    const ReportStatusPanels panels = reportStatusPanels(m_grid.lineCount(), values.pagesInSitemap, data.statusText);
    m_screen.setStatusPanel(kQueuePanel, panels.urls);
    m_screen.setStatusPanel(kProgressPanel, panels.finished);
    m_screen.setStatusPanel(kStatusPanel, panels.status);
    m_history.recentReports.add(fileName);
}

void ProjectCommands::exportCsv()
{
    const auto name = chooseSaveFile(FileKind::Csv, request(FileKind::Csv, "CSV file|*.csv", "csv", m_lastCsvName));
    if (!name)
        return;
    m_lastCsvName = *name;
    // A window manager redraws the title on every change, which would make a large export
    // spend its time there: row counts are shown at most every 40 ms, the last one always.
    using Clock = std::chrono::steady_clock;
    // Starts one second in the past, so the first row count is shown at once.
    Clock::time_point lastShown = Clock::now() - std::chrono::seconds(1);
    std::string held;
    const auto progress = [&](const std::string& caption) {
        // rfind at position 0 is a prefix test: only "Writing rows ..." captions are throttled.
        const bool rowCount = caption.rfind("Writing rows ", 0) == 0;
        const Clock::time_point now = Clock::now();
        // Example: row counts at 0, 10 and 30 ms: the first is shown and the next two are held,
        // each replacing the last; one at 45 ms is 45 ms after the last shown, so it is shown and
        // the held one is dropped.
        if (rowCount && now - lastShown < std::chrono::milliseconds(40)) {
            held = caption;
            return;
        }
        // A caption that is not a row count first shows the row count still held, so the last
        // count always appears before it.
        if (!rowCount && !held.empty())
            m_screen.setWindowCaption(held);
        held.clear();
        m_screen.setWindowCaption(caption);
        lastShown = now;
    };
    writeCsvFile(*name, m_controller.data().rows, m_grid.displayRows(), progress);
    // The title goes back to the program title once the file is written.
    m_screen.setWindowCaption(std::string(kApplicationTitle));
}
