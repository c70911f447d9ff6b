/*
 * CrawlJob turns the command's options into project settings and sitemap tag settings, builds a
 * CrawlController over a HeadlessScreen and the given client factory, and routes both the
 * controller's scanFinished and scanAborted signals to its own finished signal. start() either
 * queues the URLs of a list file and runs the scan directly, or sets the start URL and starts as
 * the desktop start button would. interrupt() aborts a running scan, and writeOutputs() then
 * prints the summary and writes each requested file from the rows in the screen's line order. A
 * timer redraws a one-line status on `err` every 500 ms, but only when `err` is a terminal and
 * quiet is off.
 */
#include "cli/crawljob.h"

#include "base/asciitext.h"
#include "base/textlines.h"
#include "project/csvexport.h"
#include "project/htmlsitemap.h"
#include "project/reportfile.h"
#include "project/xmlsitemap.h"

#include <QDate>
#include <QLocale>

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

namespace {

// The position in the connections list that a report stores: the largest entry not above n.
int connectionsIndexFor(int connections)
{
    // Starting at 0 means a count below every entry still maps to the first entry; the loop keeps
    // the last index whose entry is not above the count.
    int index = 0;
    for (size_t i = 0; i < ProjectSettings::kConnectionEntries.size(); ++i)
        if (ProjectSettings::kConnectionEntries[i] <= connections)
            index = static_cast<int>(i);
    return index;
}

} // namespace

CrawlJob::CrawlJob(const CrawlOptions& options, HttpClientFactory& factory, std::FILE* err)
    : m_options(options)
    , m_err(err)
{
    // A report stores the list position, not the count itself.
    m_settings.connectionsIndex = connectionsIndexFor(options.connections);
    // Any version text other than "1.0" maps to index 1; the parser lets only "1.0" and "1.1"
    // through.
    m_settings.httpVersionIndex = options.httpVersion == "1.0" ? 0 : 1;
    m_settings.customUserAgentOn = true;
    m_settings.customUserAgent = options.userAgent;
    m_settings.maxRedirections = options.maxRedirects;
    m_settings.timeoutSeconds = options.timeoutSeconds;
    // The rule is on only when --max-length was given; otherwise the default length is stored so
    // the setting still holds a usable value.
    m_settings.maxLengthOn = options.maxLength.has_value();
    m_settings.maxLength = options.maxLength.value_or(ProjectSettings::kDefaultMaxLength);
    m_settings.exclusionsOn = !options.excludes.empty();
    m_settings.exclusions = options.excludes;
    m_settings.sitemapRules = options.sitemapRules;

    // Each tag that was turned off (an empty optional) becomes an off flag with an empty value.
    m_tags.lastModifiedOn = options.lastmod.has_value();
    m_tags.lastModified = options.lastmod.value_or(std::string());
    m_tags.changeFrequencyOn = options.changefreq.has_value();
    m_tags.changeFrequency = options.changefreq.value_or(std::string());
    m_tags.priorityOn = options.priority.has_value();
    m_tags.priority = options.priority.value_or(std::string());

    m_screen.setStayInPath(options.stayInPath);
    // The controller is built only after m_settings and the stay-in-path choice are filled in,
    // since it receives them here.
    m_controller = std::make_unique<CrawlController>(m_screen, factory, m_settings);
    // The command takes any connection count from 1 to 40, not only the dialog's list entries.
    m_controller->setWorkingSettings(WorkingSettings{options.connections, options.httpVersion, options.userAgent});
    // Every new row gets the tag values from m_tags; the lambda captures this, which holds because
    // the job owns the controller.
    m_controller->setRowTagStamp([this](ResultRow& row) { stampRowTags(m_tags, row); });
    m_controller->setHopRepliesShared(options.connectionReuse);
    // Both a normal end and an abort emit finished, so the caller writes the outputs either way.
    connect(m_controller.get(), &CrawlController::scanFinished, this, &CrawlJob::finished);
    connect(m_controller.get(), &CrawlController::scanAborted, this, &CrawlJob::finished);

    // The status line relies on "\r" and an erase escape, which only make sense on a terminal.
    m_showProgress = !options.quiet && isatty(fileno(err));
    m_progressTimer.setInterval(500);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { printProgress(false); });
}

CrawlJob::~CrawlJob() = default;

bool CrawlJob::start()
{
    // The clock starts before the list is loaded, so the printed rate and time cover the whole
    // run.
    m_clock.start();
    // Only messages added after this point are printed when the start is refused.
    const size_t messagesBefore = m_screen.messages().size();
    try {
        if (!m_options.listFile.empty()) {
            for (const std::string& line : loadListFromFile(m_options.listFile)) {
                // Surrounding blanks are trimmed and blank lines skipped, so a file of only blank
                // lines yields an empty queue.
                const std::string url(trimBlanks(line));
                if (!url.empty())
                    m_controller->data().queue.add(url);
            }
            if (m_controller->data().queue.empty()) {
                std::fprintf(m_err, "tarnwick-crawl: %s holds no URL\n", m_options.listFile.c_str());
                return false;
            }
            m_controller->runScan();
        } else {
            m_screen.setStartUrl(m_options.startUrl);
            m_controller->startOrAbortScan();
        }
    } catch (const std::exception& e) {
        std::fprintf(m_err, "tarnwick-crawl: %s\n", e.what());
        return false;
    }
    if (!m_controller->scanning()) {
        // Refused start URL: the controller said why in a message.
        const auto& messages = m_screen.messages();
        for (size_t i = messagesBefore; i < messages.size(); ++i)
            std::fprintf(m_err, "tarnwick-crawl: %s\n", messages[i].c_str());
        return false;
    }
    if (m_showProgress)
        m_progressTimer.start();
    return true;
}

void CrawlJob::interrupt()
{
    // Without a running scan nothing happens and interrupted() stays false.
    if (!m_controller->scanning())
        return;
    m_interrupted = true;
    m_controller->data().closing = true; // no abort message: the summary says it
    m_controller->abortScan();
}

void CrawlJob::printProgress(bool final)
{
    const CrawlData& d = m_controller->data();
    // Elapsed time is clamped to at least 1 ms so the rate never divides by zero.
    const double seconds = static_cast<double>(std::max<qint64>(1, m_clock.elapsed())) / 1000.0;
    const auto finished = d.seen.markedCount();
    if (final) {
        m_progressTimer.stop();
        if (m_showProgress)
            std::fputs("\r\033[K", m_err);
        if (!m_options.quiet)
            std::fprintf(m_err, "%s: %zu URLs, %d pages in sitemap, %.1f s\n", m_interrupted ? "Aborted" : "Completed",
                         m_screen.lines().size(), d.pagesInSitemap, seconds);
        return;
    }
    // Each tick returns to the line start and clears it, so the new status overwrites the old one.
    std::fprintf(
        m_err, "\r\033[KURLs in queue: %zu  finished: %zu  pages in sitemap: %d  streams running: %d  %.0f URLs/s",
        d.queue.size(), finished, d.pagesInSitemap, d.activeSlotCount(), static_cast<double>(finished) / seconds);
    // The status line has no newline, so it must be flushed to show up.
    std::fflush(m_err);
}

bool CrawlJob::writeOutputs()
{
    // Stopping the timer and printing the summary first keeps a later tick from drawing over the
    // summary.
    printProgress(true);
    const RowTable& rows = m_controller->data().rows;
    const GridLines lines(m_screen.lines());
    // The HTML sitemaps get the date in the system locale's short format; the XML sitemap uses an
    // ISO date instead.
    const std::string date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();

    // Each entry only refers to an option's file name; the array lives just as long as this call.
    struct Output {
        const std::string& file;
        std::function<void(const std::string&)> write;
    };
    const Output outputs[] = {
        {m_options.reportFile,
         [&](const std::string& f) {
             ReportValues values{m_screen.startUrlText(), m_controller->data().pagesInSitemap};
             writeReportFile(f, rows, lines, values, m_settings);
         }},
        {m_options.xmlFile, [&](const std::string& f) { writeXmlSitemapWithWarnings(f, rows, lines); }},
        {m_options.htmlFile, [&](const std::string& f) { writeHtmlSitemap(f, rows, lines, false, date); }},
        {m_options.htmlTitlesFile, [&](const std::string& f) { writeHtmlSitemap(f, rows, lines, true, date); }},
        {m_options.txtFile, [&](const std::string& f) { writeUrlList(f, rows, lines); }},
        {m_options.csvFile, [&](const std::string& f) { writeCsvFile(f, rows, lines); }},
    };
    bool allWritten = true;
    for (const Output& output : outputs) {
        // An empty file name means that output was not asked for.
        if (output.file.empty())
            continue;
        // Each output has its own try block, so one failure is reported and the remaining files
        // are still written.
        try {
            output.write(output.file);
        } catch (const std::exception& e) {
            std::fprintf(m_err, "tarnwick-crawl: %s\n", e.what());
            allWritten = false;
        }
    }
    return allWritten;
}

void CrawlJob::writeXmlSitemapWithWarnings(const std::string& fileName, const RowTable& rows, GridLines lines)
{
    XmlSitemapTarget target;
    target.fileName = fileName;
    // An explicit --sitemap-base wins; otherwise the base is derived from the start URL and the
    // rows.
    target.baseUrl
        = m_options.sitemapBase.empty() ? sitemapBaseFor(m_screen.startUrlText(), rows, lines) : m_options.sitemapBase;
    target.today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    writeXmlSitemap(target, rows, lines);
    // Warnings come from a separate plan of the same rows, are printed with a "warning:" prefix,
    // and do not change writeOutputs' result.
    for (const std::string& warning : xmlSitemapWarnings(planXmlSitemap(rows, lines), sitemapOrigins(rows, lines)))
        std::fprintf(m_err, "tarnwick-crawl: warning: %s\n", warning.c_str());
}
