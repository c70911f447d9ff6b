/*
 * Turns the shared crawl state into the four status bar panels and the two diagnostics views.
 * refresh first rewrites the status text from the active slot count, then, unless the screen has
 * no status bar, fills the queue, progress, status and settings panels in that order. The settings
 * panel comes from a summary that is rebuilt only when one of its four inputs changes.
 * listActiveUrls and refreshStateHistogram read each slot's client and hand ready-made lines to
 * the screen.
 */
#include "crawl/crawlstatus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>

CrawlStatus::CrawlStatus(CrawlData& data, CrawlScreen& screen, const ProjectSettings& settings)
    : m_data(data)
    , m_screen(screen)
    , m_settings(settings)
{}

namespace {

template <typename Number>
void appendNumber(std::string& text, Number number)
{
    // Enough room for any 64-bit integer: at most 20 digits and a sign.
    char digits[24];
    text.append(digits, std::to_chars(std::begin(digits), std::end(digits), number).ptr);
}

} // namespace

// Runs with every finished request, so the texts are written into kept buffers.
void CrawlStatus::refresh()
{
    const int active = m_data.activeSlotCount();
    // While any request runs, the count replaces whatever status text was set, such as
    // "Working..."; with none active the last text set stays, for example "Completed" or "Aborted
    // by user".
    if (active > 0) {
        m_data.statusText.clear();
        appendNumber(m_data.statusText, active);
        m_data.statusText += " streams running";
    }
    // The status text above is still updated for a screen without panels.
    if (!m_screen.showsStatusPanels())
        return;
    m_panelText = "URLs in queue: ";
    appendNumber(m_panelText, m_data.queue.size());
    m_screen.setStatusPanel(kQueuePanel, m_panelText);
    m_panelText = "Finished URLs: ";
    appendNumber(m_panelText, m_data.seen.markedCount());
    m_panelText += "  Pages in sitemap:";
    appendNumber(m_panelText, m_data.pagesInSitemap);
    m_screen.setStatusPanel(kProgressPanel, m_panelText);
    m_panelText = "Status: ";
    m_panelText += m_data.statusText;
    m_screen.setStatusPanel(kStatusPanel, m_panelText);
    // The time-out is read live from the settings; the other three are the scan's working copies.
    m_screen.setStatusPanel(kSettingsPanel, settingsPanelText());
}

// Refreshed with every finished request, the summary changes only with a setting.
const std::string& CrawlStatus::settingsPanelText()
{
    const SummaryInputs& last = m_summaryInputs;
    // An empty summary means nothing has been cached yet.
    if (m_summary.empty() || last.connections != m_data.connections || last.timeoutSeconds != m_settings.timeoutSeconds
        || last.httpVersion != m_data.httpVersion || last.userAgent != m_data.userAgent) {
        m_summaryInputs = {m_data.connections, m_settings.timeoutSeconds, m_data.httpVersion, m_data.userAgent};
        m_summary
            = settingsSummary(m_data.connections, m_data.httpVersion, m_settings.timeoutSeconds, m_data.userAgent);
    }
    return m_summary;
}

void CrawlStatus::listActiveUrls() const
{
    std::vector<std::string> lines;
    // Only slots up to the current connection count that have had a client are listed, so a slot
    // left busy above a lowered count is not shown.
    for (int i = 1; i <= m_data.connections; ++i) {
        const ConnectionSlot& slot = m_data.slot(i);
        if (slot.client)
            lines.push_back(std::string(httpStateName(slot.client->state())) + "   " + slot.client->url());
    }
    // Sorted case-insensitively by the state name before the first blank; the stable sort keeps
    // slot order within one state.
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return CaseLess()(std::string_view(a).substr(0, a.find(' ')), std::string_view(b).substr(0, b.find(' ')));
    });
    m_screen.showActiveUrls(lines);
}

void CrawlStatus::refreshStateHistogram() const
{
    std::array<int, kHttpStateCount> counts{};
    // All 200 slots are counted here, not only those up to the current connection count.
    for (const ConnectionSlot& slot : m_data.slots) {
        // A slot that never ran a request counts as a client at rest.
        const HttpState state = slot.client ? slot.client->state() : HttpState::Ready;
        ++counts[static_cast<std::size_t>(state)];
    }
    std::vector<std::string> lines;
    for (int i = 0; i < kHttpStateCount; ++i)
        lines.push_back(std::string(httpStateName(static_cast<HttpState>(i))) + "  "
                        + std::to_string(counts[static_cast<std::size_t>(i)]));
    m_screen.setStateHistogram(lines);
}
