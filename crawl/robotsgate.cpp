#include "crawl/robotsgate.h"

#include "base/asciitext.h"
#include "crawl/linkscope.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>

RobotsRules robotsRulesForReply(bool replied, int status, std::string_view body, std::string_view productToken)
{
    if (!replied)
        return RobotsRules::disallowAll();
    if (status >= 200 && status < 300)
        return RobotsRules::parse(body, productToken);
    // A missing robots.txt (4xx), or one behind too many redirects, sets no rules.
    if (status >= 300 && status < 500)
        return RobotsRules::allowAll();
    // Server errors and replies that are no HTTP status at all: the site cannot say, so
    // nothing is requested from it.
    return RobotsRules::disallowAll();
}

RobotsGate::RobotsGate(HttpClientFactory& factory, const ProjectSettings& settings, ReleaseEntries release,
                       QObject* parent)
    : QObject(parent)
    , m_factory(factory)
    , m_settings(settings)
    , m_release(std::move(release))
{}

RobotsGate::~RobotsGate()
{
    // Clients still running must not report into a gate that is going away.
    m_fetches.clear();
    m_retiredClients.clear();
}

void RobotsGate::startNewScan(bool enabled, const std::string& userAgent, const std::string& httpVersion)
{
    abort();
    m_known.clear();
    m_enabled = enabled;
    m_userAgent = userAgent;
    m_httpVersion = httpVersion;
    m_productToken = robotsProductToken(userAgent);
}

RobotsGate::Verdict RobotsGate::check(const std::string& url, const std::string& entry)
{
    if (!m_enabled)
        return Verdict::Allowed;
    // Only http and https sites have a robots.txt; anything else fails on its own.
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        return Verdict::Allowed;
    const std::string origin = robotsOriginOf(url);
    if (const auto known = m_known.find(origin); known != m_known.end())
        return known->second.allows(robotsPathOf(url)) ? Verdict::Allowed : Verdict::Blocked;

    auto fetching = m_fetches.find(origin);
    if (fetching == m_fetches.end()) {
        auto fetch = std::make_unique<Fetch>();
        fetch->origin = origin;
        Fetch& started = *fetch;
        fetching = m_fetches.emplace(origin, std::move(fetch)).first;
        started.held.push_back(entry);
        request(started, origin + "/robots.txt");
        return Verdict::Waiting;
    }
    fetching->second->held.push_back(entry);
    return Verdict::Waiting;
}

void RobotsGate::request(Fetch& fetch, const std::string& url)
{
    m_retiredClients.retire(std::move(fetch.client));
    fetch.body.clear();
    fetch.location.clear();
    fetch.attempt = ++m_attempts;
    HttpRequestSettings settings;
    settings.url = url;
    settings.userAgent = m_userAgent;
    settings.httpVersion = m_httpVersion;
    fetch.client = m_factory.create(settings, kOwnerId, fetch.body, *this);
    // The whole reply must arrive within the connection time-out: a robots.txt is small, and a
    // server that sends its header and then nothing must not hold every URL of its site.
    const std::string origin = fetch.origin;
    const uint64_t attempt = fetch.attempt;
    QTimer::singleShot(std::max(1, m_settings.timeoutSeconds) * 1000, this,
                       [this, origin, attempt] { onDeadline(origin, attempt); });
    fetch.client->startGet();
}

RobotsGate::Fetch* RobotsGate::fetchOf(const HttpClient& client)
{
    for (auto& [origin, fetch] : m_fetches) {
        if (fetch->client.get() == &client)
            return fetch.get();
    }
    return nullptr;
}

void RobotsGate::httpHeaderLine(HttpClient& client, std::string_view line)
{
    Fetch* fetch = fetchOf(client);
    if (fetch == nullptr || !startsWithNoCase(line, "location:"))
        return;
    const std::string value(trimBlanks(line.substr(line.find(':') + 1)));
    fetch->location = resolveLocation(client.url(), value).value_or(std::string());
}

void RobotsGate::httpRequestDone(HttpClient& client)
{
    Fetch* fetch = fetchOf(client);
    if (fetch == nullptr)
        return; // dropped by a new scan, an abort or its deadline
    const int status = client.statusCode();
    const bool replied = !client.receivedHeader().empty();
    // The protocol asks for five redirects to be followed, to other hosts too.
    if (replied && status >= 300 && status < 400 && !fetch->location.empty() && fetch->redirects < kMaxRedirects) {
        ++fetch->redirects;
        const std::string target = fetch->location;
        request(*fetch, target);
        return;
    }
    settle(fetch->origin, robotsRulesForReply(replied, status, fetch->body, m_productToken));
}

void RobotsGate::onDeadline(const std::string& origin, uint64_t attempt)
{
    const auto found = m_fetches.find(origin);
    if (found == m_fetches.end() || found->second->attempt != attempt)
        return;
    found->second->client->abort();
    settle(origin, RobotsRules::disallowAll());
}

void RobotsGate::settle(const std::string& origin, RobotsRules rules)
{
    const auto found = m_fetches.find(origin);
    if (found == m_fetches.end())
        return;
    std::unique_ptr<Fetch> fetch = std::move(found->second);
    m_fetches.erase(found);
    m_retiredClients.retire(std::move(fetch->client));
    m_known[origin] = std::move(rules);
    // The crawl may ask about other URLs while it takes these back; this fetch is done by now.
    if (m_release)
        m_release(std::move(fetch->held));
}

std::vector<std::string> RobotsGate::abort()
{
    std::vector<std::string> held;
    for (auto& [origin, fetch] : m_fetches) {
        if (fetch->client)
            fetch->client->abort();
        m_retiredClients.retire(std::move(fetch->client));
        held.insert(held.end(), fetch->held.begin(), fetch->held.end());
    }
    m_fetches.clear();
    return held;
}
