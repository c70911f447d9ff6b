// The crawl controller: owns the crawl state, validates the start URL, starts and aborts scans,
// hands queue entries to free connection slots, decides what a completed request leaves behind
// (a row, a re-queue, a redirect hop), notices the end of the scan and keeps it moving with two
// timers. What happens inside a request is delegated: the HttpExchange handles a client's
// events and builds its row, the PageReader reads a text body as a page, the RobotsGate holds
// URLs back until their site's robots.txt is read (while that rule is on), and CrawlStatus keeps
// the status bar and the diagnostics up to date.
//
// It touches no widget: the screen is reached through CrawlScreen, clients are made by an
// injected HttpClientFactory, and the tuning is read live from ProjectSettings.
#pragma once

#include "crawl/crawldata.h"
#include "crawl/crawlscreen.h"
#include "crawl/crawlstatus.h"
#include "crawl/httpclient.h"
#include "crawl/httpexchange.h"
#include "crawl/pagereader.h"
#include "crawl/retiredclients.h"
#include "crawl/robotsgate.h"
#include "settings/projectsettings.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CrawlController : public QObject, private HttpClientListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CrawlController)

public:
    static constexpr int kWatchdogIntervalMs = 1000;
    static constexpr int kAbortAndContinueIntervalMs = 180000;

    CrawlController(CrawlScreen& screen, HttpClientFactory& factory, ProjectSettings& settings,
                    QObject* parent = nullptr);
    ~CrawlController() override;

    CrawlData& data() { return m_data; }
    const CrawlData& data() const { return m_data; }
    CrawlStatus& status() { return m_status; }
    PageReader& pageReader() { return m_pageReader; }
    bool scanning() const { return m_scanning; }

    // Writes the sitemap tags of a row as it is appended; rows keep empty tags without it.
    void setRowTagStamp(HttpExchange::RowTagStamp stamp) { m_exchange.setRowTagStamp(std::move(stamp)); }
    // Copies the three working values (the settings dialog calls this when it loads or is
    // confirmed); the connection count takes effect at the next dispatch pass.
    void setWorkingSettings(const WorkingSettings& working);
    // On (the default): a redirect hop to a URL that is being fetched, or whose plain reply
    // made a row already, takes that reply instead of sending the same GET again. Off: every
    // queue entry sends its own request.
    void setHopRepliesShared(bool on) { m_hopRepliesShared = on; }
    // For tests: timer intervals and the millisecond clock.
    void setTimerIntervals(int watchdogMs, int abortAndContinueMs);
    void setTickSource(std::function<int64_t()> ticks);

    // The Start/Abort button: starts a scan when idle, aborts it otherwise.
    void startOrAbortScan();
    // The unsaved-changes question before the project is replaced: true when the asking action
    // may go on. Yes runs "Save Report" and abandons the action, whatever the save then does.
    bool confirmDiscardUnsaved();
    // Validates the start URL, seeds the queue with it and runs the scan.
    void startScan();
    // Starts a scan over whatever the queue holds.
    void runScan();
    // One dispatch pass over the free slots.
    void fillFreeSlots();
    // Starts the next queue entry on one slot, unless its page is still being read.
    void dispatchToSlot(int slotNumber);
    void abortScan();
    // Stops every request in flight; their completions re-queue them (hops make their row).
    void abortAndContinue();
    // Aborts the requests that received no byte within the time-out, at any stage.
    void onWatchdogTick();
    // First showing of the window: starts a pending hand-off list scan.
    void startPendingHandOff();

    // The door into the queue for URLs found outside a page's body (redirect targets, canonical
    // URLs of Link headers); a page's links come from the page reader already in scope.
    void admitDiscoveredUrl(std::string url);

    int64_t now() const { return m_ticks(); }

Q_SIGNALS:
    // After the finish message of a scan, and after an abort.
    void scanFinished();
    void scanAborted();

private:
    // Events of every request's client: each finds the client's slot and hands both on.
    void httpStateChanged(HttpClient& client) override;
    void httpHeaderLine(HttpClient& client, std::string_view line) override;
    void httpHeaderEnd(HttpClient& client) override;
    void httpBodyEnd(HttpClient& client) override;
    void httpRequestDone(HttpClient& client) override;

    // Header lines restart the watchdog clock as they come; body bytes, which raise no event,
    // are noticed by the watchdog itself.
    void noteActivity(const HttpClient& client, ConnectionSlot& slot);
    // The slot whose current client is `client`; 0 for a client the slot has replaced.
    int slotNumberOf(const HttpClient& client) const;
    void startRequest(int slotNumber, const std::string& url);
    // Queues a redirect target as the next hop of a chain, below the hop limit.
    void queueRedirectHop(const std::string& location, int32_t chainId);
    // A hop about to be dispatched that can take a reply fetched for its URL anyway: it joins
    // the request in flight, or makes its row from the finished one; false when it must be sent.
    bool takeSharedReply(const std::string& url, int32_t chainId);
    // The hops that joined a finished request make their rows from its reply; when the reply
    // was cut short by the program or broke off, they go back into the queue instead.
    void finishHopsSharingReply(const HttpClient& client, ConnectionSlot& slot);
    // A slot's page has been read: its completion, if it arrived meanwhile, runs now.
    void pageRead(int slotNumber);
    // The row of a URL robots.txt disallows, in place of its request.
    void recordBlockedUrl(const std::string& url, int32_t chainId, bool isHop);
    // Entries whose robots.txt has been read go back into the queue and are dispatched.
    void takeBackFromRobotsGate(std::vector<std::string> entries);
    void finishScan();

    CrawlScreen& m_screen;
    HttpClientFactory& m_factory;
    ProjectSettings& m_settings;
    CrawlData m_data;
    CrawlStatus m_status;
    HttpExchange m_exchange;
    PageReader m_pageReader;
    RobotsGate m_robotsGate;
    std::function<int64_t()> m_ticks;
    QTimer m_watchdog;
    QTimer m_abortAndContinueTimer;
    bool m_scanning = false;
    bool m_hopRepliesShared = true;
    // Replaced clients die on the next turn of the event loop, never inside their own event.
    RetiredClients m_retiredClients;
};
