#include "crawl/crawlcontroller.h"

#include "crawl/linkscope.h"
#include "crawl/urisplit.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

const std::string kStartCaption = "Start";
const std::string kAbortCaption = "Abort";

int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

CrawlController::CrawlController(CrawlScreen& screen, HttpClientFactory& factory, ProjectSettings& settings,
                                 QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_factory(factory)
    , m_settings(settings)
    , m_status(m_data, screen, settings)
    , m_exchange(m_data, screen, [this](std::string url) { admitDiscoveredUrl(std::move(url)); })
    , m_pageReader(m_data, settings,
                   [this](std::string_view url, std::uint64_t hash) { queueIfNew(m_data, url, hash); })
    , m_robotsGate(factory, settings,
                   [this](std::vector<std::string> entries) { takeBackFromRobotsGate(std::move(entries)); })
    , m_ticks(steadyMilliseconds)
{
    m_pageReader.setPageReadHandler([this](int slotNumber) { pageRead(slotNumber); });
    m_exchange.setSettings(settings);
    setWorkingSettings(settings.working());
    m_watchdog.setInterval(kWatchdogIntervalMs);
    m_abortAndContinueTimer.setInterval(kAbortAndContinueIntervalMs);
    connect(&m_watchdog, &QTimer::timeout, this, &CrawlController::onWatchdogTick);
    connect(&m_abortAndContinueTimer, &QTimer::timeout, this, &CrawlController::abortAndContinue);
}

CrawlController::~CrawlController()
{
    // Clients still running must not report into a controller that is going away.
    for (ConnectionSlot& slot : m_data.slots)
        slot.client.reset();
    m_retiredClients.clear();
}

void CrawlController::setWorkingSettings(const WorkingSettings& working)
{
    m_data.connections = std::clamp(working.connections, 1, kSlotCount);
    m_data.userAgent = working.userAgent;
    m_data.httpVersion = working.httpVersion;
}

void CrawlController::setTimerIntervals(int watchdogMs, int abortAndContinueMs)
{
    m_watchdog.setInterval(watchdogMs);
    m_abortAndContinueTimer.setInterval(abortAndContinueMs);
}

void CrawlController::setTickSource(std::function<int64_t()> ticks)
{
    m_ticks = std::move(ticks);
}

void CrawlController::startOrAbortScan()
{
    if (m_scanning) {
        abortScan();
        return;
    }
    if (!confirmDiscardUnsaved())
        return;
    m_data.projectModified = false;
    startScan();
}

bool CrawlController::confirmDiscardUnsaved()
{
    if (!m_data.projectModified || !m_screen.askYesNo(std::string(kUnsavedChangesPrompt)))
        return true;
    m_screen.saveReport();
    return false;
}

void CrawlController::startScan()
{
    const std::string trimmed(trimBlanks(m_screen.startUrlText()));
    m_screen.setStartUrlText(trimmed);
    const std::string url = blanksAsPercent20(trimmed);

    const UriParts parts = splitUri(url);
    if (parts.scheme != "http" && parts.scheme != "https") {
        m_screen.showMessage("Url is not valid! It must begin with http or https");
        return;
    }
    m_data.startHost = parts.host;
    m_data.startPrefix = uriPrefix(parts);
    m_data.queue.clear();
    if (parts.host.empty())
        throw std::runtime_error("Host field is empty");
    const std::string rebuilt = rebuildUri(parts);
    if (startsWithNoCase(rebuilt, "http://") || startsWithNoCase(rebuilt, "https://"))
        m_data.queue.add(rebuilt);
    if (m_data.queue.empty())
        m_screen.showMessage(
            "No Valid URL found. Text should contain lines of valid URLs starting with \"http\" or \"https\"");
    else
        runScan();
    m_status.refresh();
}

void CrawlController::runScan()
{
    m_data.queue.shuffle();
    m_data.abortRequested = false;
    m_data.finishAnnounced = false;
    m_scanning = true;
    m_pageReader.startNewScan();
    m_screen.setIdleControlsEnabled(false);
    m_screen.clearGridLines();
    m_data.statusText = "Working...";
    m_screen.setStartButtonCaption(kAbortCaption);
    m_screen.clearRawHeader();

    m_data.rows.reset();
    m_data.requestSerial = 0;
    m_data.visibleRowCount = 0;
    m_data.pagesInSitemap = 0;
    m_data.seen.clear();
    m_data.retried.clear();
    m_screen.clearActiveUrls();
    m_robotsGate.startNewScan(m_settings.sitemapRules.obeyRobots, m_data.userAgent, m_data.httpVersion);
    m_status.refresh();

    fillFreeSlots();
    m_watchdog.start();
    m_abortAndContinueTimer.start();
}

void CrawlController::dispatchToSlot(int slotNumber)
{
    ConnectionSlot& slot = m_data.slot(slotNumber);
    // An entry that waits for its robots.txt, or that robots.txt disallows, starts no request:
    // the slot takes the next one.
    while (!slot.parsing && !m_data.queue.empty()) {
        bool inSeenSet = false;
        const std::string entry = m_data.queue.take(&inSeenSet);
        // Most entries were put in the seen set as they were queued; a look-up each is spared.
        if (!inSeenSet)
            m_data.seen.add(entry);
        const QueueEntry split = splitQueueEntry(entry);
        const RobotsGate::Verdict verdict = m_robotsGate.check(split.url, entry);
        if (verdict == RobotsGate::Verdict::Waiting)
            continue;
        ++m_data.requestSerial;
        if (verdict == RobotsGate::Verdict::Blocked) {
            recordBlockedUrl(split.url, split.isHop ? split.chainId : m_data.requestSerial, split.isHop);
            continue;
        }
        if (split.isHop && takeSharedReply(split.url, split.chainId))
            continue;
        slot.chainId = m_data.requestSerial;
        slot.location.clear();
        slot.isHop = false;
        slot.requeue = false;
        emptyBuffer(slot.body);
        if (split.isHop) {
            slot.chainId = split.chainId;
            slot.isHop = true;
        }
        startRequest(slotNumber, split.url);
        return;
    }
}

void CrawlController::recordBlockedUrl(const std::string& url, int32_t chainId, bool isHop)
{
    const int32_t row = m_exchange.appendBlockedRow(url, chainId, isHop);
    if (isHop)
        m_exchange.updateRedirectChain(url, chainId);
    else
        m_data.seen.mark(url, row);
}

namespace {

// A reply any request of its URL would have received: not cut short by a time-out, an abort or
// a broken connection. Replies cut after their header on purpose (not text, an attachment) are
// whole: the cut is their rule, not an accident.
bool replyIsWhole(const HttpClient& client, const ConnectionSlot& slot)
{
    if (client.replyBroken() || slot.timedOut || slot.neverEnded || slot.requeue)
        return false;
    return !slot.stopped || slot.notText || slot.attachment;
}

} // namespace

bool CrawlController::takeSharedReply(const std::string& url, int32_t chainId)
{
    if (!m_hopRepliesShared)
        return false;
    // Compared byte for byte: only the very same GET may be spared.
    for (ConnectionSlot& slot : m_data.slots) {
        if (slot.active() && slot.client && slot.url == url && replyIsWhole(*slot.client, slot)) {
            slot.hopsSharingReply.push_back(chainId);
            return true;
        }
    }
    // A finished reply serves only when it named no redirect target: the head row of a chain
    // shows its last hop instead, and the hop would have to go on from the target.
    const int32_t twin = m_data.seen.markedRow(url);
    if (twin < 0)
        return false;
    const ResultRow& row = m_data.rows[twin];
    if (row.url != url || row.status == 0 || row.redirectedTo != kOriginalUrl)
        return false;
    m_exchange.appendHopRowFrom(twin, chainId);
    m_exchange.updateRedirectChain(url, chainId);
    return true;
}

void CrawlController::finishHopsSharingReply(const HttpClient& client, ConnectionSlot& slot)
{
    if (slot.hopsSharingReply.empty())
        return;
    const std::vector<int32_t> chains = std::exchange(slot.hopsSharingReply, {});
    if (!replyIsWhole(client, slot)) {
        for (const int32_t chainId : chains)
            m_data.queue.add(makeHopEntry(slot.url, chainId));
        return;
    }
    for (const int32_t chainId : chains) {
        m_exchange.appendRow(client, slot, chainId, true);
        m_exchange.updateRedirectChain(client.url(), chainId);
        queueRedirectHop(slot.location, chainId);
    }
}

void CrawlController::takeBackFromRobotsGate(std::vector<std::string> entries)
{
    if (!m_scanning || m_data.abortRequested)
        return;
    for (const std::string& entry : entries)
        m_data.queue.add(entry);
    fillFreeSlots();
    m_status.refresh();
    if (m_data.queue.empty() && m_data.activeSlotCount() == 0 && !m_robotsGate.busy())
        finishScan();
}

void CrawlController::fillFreeSlots()
{
    // Every free slot takes an entry while there are any: busy slots, stalled ones included,
    // never keep a found URL from starting.
    for (int i = 1; i <= m_data.connections && !m_data.queue.empty(); ++i) {
        ConnectionSlot& slot = m_data.slot(i);
        if (slot.active())
            continue;
        slot.isHop = false;
        slot.location.clear();
        dispatchToSlot(i);
    }
}

void CrawlController::startRequest(int slotNumber, const std::string& url)
{
    ConnectionSlot& slot = m_data.slot(slotNumber);
    m_retiredClients.retire(std::move(slot.client));
    HttpRequestSettings settings;
    settings.url = url;
    settings.userAgent = m_data.userAgent;
    settings.httpVersion = m_data.httpVersion;
    slot.client = m_factory.create(settings, slotNumber, slot.body, *this);
    slot.title.clear();
    slot.stopped = false;
    slot.notText = false;
    slot.attachment = false;
    slot.timedOut = false;
    slot.neverEnded = false;
    slot.bytesSeen = 0;
    slot.donePending = false;
    slot.pageSignals = PageSignals{};
    m_data.setActive(slot, true);
    slot.url = url;
    slot.lastActivityTick = now();
    slot.client->startGet();
}

int CrawlController::slotNumberOf(const HttpClient& client) const
{
    const int owner = client.ownerId();
    if (owner < 1 || owner > kSlotCount)
        return 0;
    return m_data.slot(owner).client.get() == &client ? owner : 0;
}

void CrawlController::httpStateChanged(HttpClient& client)
{
    if (m_screen.diagnosticsOn())
        m_status.refreshStateHistogram();
    if (const int number = slotNumberOf(client))
        m_exchange.onStateChanged(client, m_data.slot(number), now());
}

void CrawlController::httpHeaderLine(HttpClient& client, std::string_view line)
{
    if (const int number = slotNumberOf(client)) {
        noteActivity(client, m_data.slot(number));
        m_exchange.onHeaderLine(client, m_data.slot(number), line);
    }
}

void CrawlController::httpHeaderEnd(HttpClient& client)
{
    if (const int number = slotNumberOf(client)) {
        noteActivity(client, m_data.slot(number));
        m_exchange.onHeaderEnd(client, m_data.slot(number));
    }
}

void CrawlController::noteActivity(const HttpClient& client, ConnectionSlot& slot)
{
    slot.bytesSeen = client.bytesReceived();
    slot.lastActivityTick = now();
}

void CrawlController::httpBodyEnd(HttpClient& client)
{
    const int number = slotNumberOf(client);
    if (number == 0)
        return;
    ConnectionSlot& slot = m_data.slot(number);
    if (!HttpExchange::bodyIsPage(client, slot))
        return;
    m_pageReader.readPage(slot, m_screen.stayInPath());
}

void CrawlController::pageRead(int slotNumber)
{
    ConnectionSlot& slot = m_data.slot(slotNumber);
    const bool completionWaited = slot.donePending;
    slot.donePending = false;
    if (completionWaited && slot.active() && slot.client) {
        httpRequestDone(*slot.client);
        return;
    }
    // An abort freed the slot while its page was read, and a scan has begun since.
    if (m_scanning && !slot.active())
        fillFreeSlots();
}

void CrawlController::httpRequestDone(HttpClient& client)
{
    const int number = slotNumberOf(client);
    if (number == 0 || m_data.abortRequested)
        return;
    ConnectionSlot& slot = m_data.slot(number);
    // abortScan wrote this request off already; its late report leaves no trace.
    if (!slot.active())
        return;
    if (slot.parsing) {
        slot.donePending = true;
        return;
    }
    emptyBuffer(slot.body); // read as a page already, or never one

    if (slot.requeue) {
        m_data.queue.add(slot.url);
    } else {
        const int32_t row = m_exchange.appendRow(client, slot);
        if (slot.isHop) {
            m_exchange.updateRedirectChain(client, slot);
            slot.isHop = false;
        } else {
            m_data.seen.mark(client.url(), row);
        }
        queueRedirectHop(slot.location, slot.chainId);
    }
    finishHopsSharingReply(client, slot);
    slot.location.clear();
    m_status.refresh();
    m_data.setActive(slot, false);
    if (!m_data.queue.empty())
        fillFreeSlots();
    if (!m_data.queue.empty() || m_data.activeSlotCount() > 0 || m_robotsGate.busy())
        return;
    finishScan();
}

void CrawlController::queueRedirectHop(const std::string& location, int32_t chainId)
{
    if (!location.empty() && m_data.rows.chainCount(chainId) < m_settings.maxRedirections)
        m_data.queue.add(makeHopEntry(location, chainId));
}

void CrawlController::finishScan()
{
    m_screen.setIdleControlsEnabled(true);
    m_watchdog.stop();
    m_abortAndContinueTimer.stop();
    m_scanning = false;
    m_screen.setStartButtonCaption(kStartCaption);
    m_screen.setStayInPathEnabled(true);
    m_data.statusText = "Completed";
    m_status.refresh();
    // The message box runs the event loop; a completion arriving meanwhile must not show it again.
    if (m_data.finishAnnounced)
        return;
    m_data.finishAnnounced = true;
    m_screen.showMessage(std::string(kApplicationTitle) + " has finished!");
    Q_EMIT scanFinished();
}

void CrawlController::abortScan()
{
    m_data.abortRequested = true;
    m_watchdog.stop();
    m_abortAndContinueTimer.stop();
    // URLs held for a robots.txt go back where they waited before.
    for (const std::string& entry : m_robotsGate.abort())
        m_data.queue.add(entry);
    for (ConnectionSlot& slot : m_data.slots) {
        const bool wasActive = slot.active();
        m_data.setActive(slot, false);
        slot.stopped = true;
        slot.hopsSharingReply.clear(); // in flight with their request: no rows
        // Only a request in flight is aborted: an idle client would report a completion that
        // a scan started right after this could mistake for one of its own.
        if (wasActive && slot.client)
            slot.client->abort();
    }
    m_scanning = false;
    m_data.statusText = "Aborted by user";
    m_status.refresh();
    m_screen.setIdleControlsEnabled(true);
    m_screen.setStartButtonCaption(kStartCaption);
    if (!m_data.closing)
        m_screen.showMessage(std::string(kApplicationTitle) + " has aborted scan!");
    Q_EMIT scanAborted();
}

void CrawlController::abortAndContinue()
{
    // A stopped slot stays busy until its completion arrives, so that the completion still
    // finds it and re-queues the URL; a slot whose body is being parsed is already done.
    // Every slot is looked at, not only the current connection count: a slot left busy above
    // a lowered count must end too.
    for (ConnectionSlot& slot : m_data.slots) {
        if (!slot.client || !slot.active() || slot.stopped || slot.parsing)
            continue;
        if (slot.client->state() == HttpState::Ready)
            continue;
        slot.stopped = true;
        slot.location.clear();
        // A second try that again does not end is given up with a row: a reply that trickles
        // for ever (an event stream, say) must not keep the crawl running.
        if (!slot.isHop) {
            if (m_data.retried.add(slot.url))
                slot.requeue = true;
            else
                slot.neverEnded = true;
        }
        slot.client->abort();
    }
}

void CrawlController::onWatchdogTick()
{
    const int64_t limit = static_cast<int64_t>(m_settings.timeoutSeconds) * 1000;
    const int64_t current = now();
    for (ConnectionSlot& slot : m_data.slots) {
        if (!slot.client || !slot.active() || slot.stopped || slot.parsing)
            continue;
        const HttpState state = slot.client->state();
        if (state == HttpState::Ready || state == HttpState::BodyReceived)
            continue; // its completion is on its way
        // Any byte, in the header or the body, is a sign of life that restarts the clock.
        const uint64_t received = slot.client->bytesReceived();
        if (received != slot.bytesSeen) {
            slot.bytesSeen = received;
            slot.lastActivityTick = current;
            continue;
        }
        if (current - slot.lastActivityTick < limit)
            continue;
        // The slot stays busy until the completion has made its time-out row.
        slot.timedOut = true;
        slot.stopped = true;
        slot.location.clear();
        slot.client->abort();
    }
}

void CrawlController::startPendingHandOff()
{
    if (!m_data.handOffPending)
        return;
    m_data.handOffPending = false;
    if (!m_data.queue.empty())
        runScan();
}

void CrawlController::admitDiscoveredUrl(std::string url)
{
    admitUrl(m_data, m_screen.stayInPath(), std::move(url));
}
