// RobotsGate: while the robots rule is on, every URL a scan is about to request passes here.
// The robots.txt of the URL's scheme, host and port is read once per scan, with the same client,
// User-Agent and HTTP version as the pages, before anything else is requested there; URLs that
// arrive meanwhile are held and handed back once it is read. Then the gate says whether a URL
// may be requested.
//
// A robots.txt reply of 2xx is obeyed, a 4xx (or a redirect chain longer than five) allows
// everything, a 5xx or no reply at all disallows everything. A robots.txt that does not
// complete within the connection time-out counts as no reply, so a server that stalls cannot
// hold the scan.
#pragma once

#include "crawl/httpclient.h"
#include "crawl/retiredclients.h"
#include "crawl/robotstxt.h"
#include "settings/projectsettings.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RobotsGate : public QObject, private HttpClientListener {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RobotsGate)
public:
    enum class Verdict { Allowed, Blocked, Waiting };
    // Queue entries whose robots.txt has just been read, in the order they arrived.
    using ReleaseEntries = std::function<void(std::vector<std::string> entries)>;

    // The owner id the gate's clients carry: no connection slot has it.
    static constexpr int kOwnerId = 0;
    // Redirects of a robots.txt followed before it counts as missing.
    static constexpr int kMaxRedirects = 5;

    RobotsGate(HttpClientFactory& factory, const ProjectSettings& settings, ReleaseEntries release,
               QObject* parent = nullptr);
    ~RobotsGate() override;

    // A scan starts: every robots.txt is read afresh, and requests of the last scan are
    // dropped. With `enabled` off the gate allows everything and requests nothing.
    void startNewScan(bool enabled, const std::string& userAgent, const std::string& httpVersion);

    // Whether `url` may be requested. Waiting: its robots.txt is being read; `entry` (the queue
    // entry it came from) is held until then.
    Verdict check(const std::string& url, const std::string& entry);

    // robots.txt requests still in flight: the scan is not over while there are any.
    bool busy() const { return !m_fetches.empty(); }
    // Stops every robots.txt request and returns the entries held for them.
    std::vector<std::string> abort();

private:
    struct Fetch {
        std::string origin;
        std::unique_ptr<HttpClient> client;
        std::string body;
        std::string location; // redirect target of the current reply
        int redirects = 0;
        uint64_t attempt = 0; // tells a stale deadline from the current one
        std::vector<std::string> held;
    };

    void httpStateChanged(HttpClient&) override {}
    void httpHeaderLine(HttpClient& client, std::string_view line) override;
    void httpHeaderEnd(HttpClient&) override {}
    void httpBodyEnd(HttpClient&) override {}
    void httpRequestDone(HttpClient& client) override;

    void request(Fetch& fetch, const std::string& url);
    void onDeadline(const std::string& origin, uint64_t attempt);
    // The robots.txt of the fetch's origin is settled: its entries go back to the crawl.
    void settle(const std::string& origin, RobotsRules rules);
    Fetch* fetchOf(const HttpClient& client);

    HttpClientFactory& m_factory;
    const ProjectSettings& m_settings; // the time-out is read live
    ReleaseEntries m_release;
    bool m_enabled = false;
    std::string m_userAgent;
    std::string m_httpVersion;
    std::string m_productToken;
    uint64_t m_attempts = 0;
    std::map<std::string, RobotsRules> m_known;
    std::map<std::string, std::unique_ptr<Fetch>> m_fetches;
    // Finished or dropped clients die on the next turn of the event loop, never inside their
    // own event.
    RetiredClients m_retiredClients;
};

// How a robots.txt reply is obeyed: its status and, for 2xx, its body. `replied` is false when
// no reply arrived at all (no connection, no name, a time-out).
RobotsRules robotsRulesForReply(bool replied, int status, std::string_view body, std::string_view productToken);
