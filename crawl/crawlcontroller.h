// The crawl controller: validates the start URL, runs a scan over the queue, hands queue
// entries to free connection slots, turns every completed request into a row (or a re-queue,
// or a redirect hop), notices the end of the scan and keeps it moving with two timers.
//
// It touches no widget: the screen is reached through CrawlScreen, clients are made by an
// injected HttpClientFactory, and the tuning is read live from ProjectSettings.
#pragma once

#include "crawl/crawldata.h"
#include "crawl/crawlscreen.h"
#include "crawl/httpclient.h"
#include "settings/projectsettings.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HtmlParser;
class HtmlTag;
class HtmlLink;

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
    bool scanning() const { return m_scanning; }

    // Writes the sitemap tags of a row as it is appended; rows keep empty tags without it.
    std::function<void(ResultRow&)> stampNewRowTags;

    // Copies the three working values (the settings dialog calls this when it loads or is
    // confirmed); the connection count takes effect at the next dispatch pass.
    void setWorkingSettings(const WorkingSettings& working);
    // For tests: timer intervals and the millisecond clock.
    void setTimerIntervals(int watchdogMs, int abortAndContinueMs);
    void setTickSource(std::function<int64_t()> ticks);

    void startOrAbortScan();  // the Start/Abort button: starts a scan when idle, aborts it otherwise
    // The unsaved-changes question before the project is replaced: true when the asking action
    // may go on. Yes runs "Save Report" and abandons the action, whatever the save then does.
    bool confirmDiscardUnsaved();
    void startScan(); // validates the start URL, seeds the queue, runs the scan
    void runScan();  // Run Scan: starts a scan over whatever the queue holds
    void fillFreeSlots(); // one dispatch pass over the free slots
    void abortAndContinue();  // abort and continue: stops every request in flight and re-queues it
    void listActiveUrls();  // shows the "Active URLs" list
    void onWatchdogTick();   // watchdog: aborts requests that got no header within the time-out
    void onAbortAndContinueTick();   // runs abort and continue every 180 seconds
    void startPendingHandOff();      // first showing of the window: starts a pending hand-off list scan
    void dispatchToSlot(int slotNumber);
    void abortScan();
    void refreshStatus();

    // The one door into the queue for discovered URLs (links and redirect targets).
    void admitDiscoveredUrl(const std::string& url);

    int activeSlotCount() const;
    int64_t now() const { return m_ticks(); }

Q_SIGNALS:
    // After the finish message of a scan, and after an abort.
    void scanFinished();
    void scanAborted();

private:
    // Client events, bound to every request's client.
    void httpStateChanged(HttpClient& client) override { onStateChanged(client); }
    void httpHeaderLine(HttpClient& client, const std::string& line) override { onHeaderLine(client, line); }
    void httpHeaderEnd(HttpClient& client) override { onHeaderEnd(client); }
    void httpBodyEnd(HttpClient& client) override { onBodyEnd(client); }
    void httpRequestDone(HttpClient& client) override { onRequestDone(client); }

    void onStateChanged(HttpClient& client);            // state changed: histogram, watchdog clock
    void onHeaderLine(HttpClient& client, const std::string& line); // "location:" lines
    void onHeaderEnd(HttpClient& client);  // cuts off non-text replies and attachments
    void onBodyEnd(HttpClient& client);     // reads a complete text body as a page
    void onRequestDone(HttpClient& client);

    // The slot whose current client is `client`; null for a client the slot has replaced.
    int slotNumberOf(const HttpClient& client) const;
    void startRequest(int slotNumber, const std::string& url);
    void appendRow(const HttpClient& client, ConnectionSlot& slot);
    void updateRedirectChain(const HttpClient& client, ConnectionSlot& slot);
    void finishScan();
    void refreshStateHistogram();
    void retireClient(std::unique_ptr<HttpClient> client);

    // Page reading and the parser's events.
    void readPage(int slotNumber);
    void onLinkFound(HtmlParser& sender, const HtmlLink& link); // queues a link found in a page
    void onTagFound(HtmlParser& sender, const HtmlTag& tag);   // captures the page title
    void finishDeferredDone(int slotNumber);

    CrawlScreen& m_screen;
    HttpClientFactory& m_factory;
    ProjectSettings& m_settings;
    CrawlData m_data;
    std::function<int64_t()> m_ticks;
    QTimer m_watchdog;
    QTimer m_abortAndContinueTimer;
    bool m_scanning = false;
    uint64_t m_scanGeneration = 0;
    int m_linkCounter = 0;
    // Replaced clients die on the next turn of the event loop, never inside their own event.
    std::vector<std::unique_ptr<HttpClient>> m_retired;
    bool m_retireScheduled = false;
};
