/*
 * Provides fake replies built from a status line and a Content-Type line, clients that play one
 * reply back through zero-delay timers on the Qt event loop, and a factory that picks replies from
 * per-URL scripts. On startGet a client steps through the connect states, reports each header line
 * and then header end, appends the body, and posts done and body end; a reply's stall stops that
 * sequence at a chosen point. Abort and the normal ending both go through reportDone, whose flag
 * lets httpRequestDone be posted at most once per client. spinUntil and drainEvents are how tests
 * let these posted steps run.
 */
#include "fakecrawl.h"

#include "crawl/urisplit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

FakeReply FakeReply::page(const std::string& body, int status, const std::string& reason)
{
    FakeReply reply;
    reply.header = {"HTTP/1.1 " + std::to_string(status) + " " + reason, "Content-Type: text/html"};
    reply.body = body;
    reply.status = status;
    reply.reason = reason;
    reply.contentType = "text/html";
    return reply;
}

FakeReply FakeReply::typed(const std::string& contentType, int status, const std::string& reason)
{
    // Reuses page so the Content-Type line sits at index 1 and can be replaced in place; the body
    // is the fixed text "binary".
    FakeReply reply = page("binary", status, reason);
    reply.header[1] = "Content-Type: " + contentType;
    reply.contentType = contentType;
    return reply;
}

FakeReply FakeReply::redirect(const std::string& location, int status)
{
    // The reason is "Moved Permanently" whatever status is passed, and the Location line is
    // appended as the third header line.
    FakeReply reply = page("", status, "Moved Permanently");
    reply.header.push_back("Location: " + location);
    return reply;
}

FakeReply FakeReply::silent()
{
    // The header stays empty, but the BeforeHeader stall returns before deliverHeader, so the
    // "connection closed" path is only reached by a reply with an empty header and no stall.
    FakeReply reply;
    reply.stall = Stall::BeforeHeader;
    return reply;
}

FakeReply FakeReply::stalledBody()
{
    FakeReply reply = page("never");
    reply.stall = Stall::AfterHeader;
    return reply;
}

FakeReply FakeReply::trickling()
{
    FakeReply reply = page("never");
    reply.stall = Stall::Trickle;
    return reply;
}

FakeClient::FakeClient(const HttpRequestSettings& settings, int ownerId, std::string& body,
                       HttpClientListener& listener, FakeReply reply)
    : m_settings(settings)
    , m_ownerId(ownerId)
    , m_body(body)
    , m_listener(listener)
    , m_reply(std::move(reply))
{}

std::string FakeClient::protocol() const
{
    return splitUri(m_settings.url).scheme;
}

std::string FakeClient::hostName() const
{
    return splitUri(m_settings.url).host;
}

void FakeClient::setState(HttpState state)
{
    m_state = state;
    m_listener.httpStateChanged(*this);
}

void FakeClient::startGet()
{
    // Only the state is set here, with no listener call; the rest runs on a later event, so
    // startGet returns before any listener call, and an abort in between stops all of it.
    m_state = HttpState::NotConnected;
    QTimer::singleShot(0, this, [this] {
        if (m_aborted)
            return;
        setState(HttpState::DnsLookup);
        setState(HttpState::DnsLookupDone);
        setState(HttpState::Connected);
        setState(HttpState::WaitingHeader);
        if (m_reply.stall == FakeReply::Stall::BeforeHeader)
            return;
        deliverHeader();
    });
}

void FakeClient::deliverHeader()
{
    // With no status line, the status code stays 0, no header events are raised, and only done is
    // posted.
    if (m_reply.header.empty()) {
        // The connection closed before a status line.
        m_reason = "HTTP no status code (connection closed prematurely)";
        reportDone();
        return;
    }
    m_status = m_reply.status;
    m_reason = m_reply.reason;
    m_contentType = m_reply.contentType;
    for (const std::string& line : m_reply.header) {
        m_header.push_back(line);
        m_listener.httpHeaderLine(*this, line);
    }
    m_listener.httpHeaderEnd(*this);
    // The header-end handler may abort, for instance through endAfterHeader; the client then never
    // enters WaitingBody and no body arrives.
    if (m_aborted)
        return;
    setState(HttpState::WaitingBody);
    // AfterHeader and Trickle stop here, so only an abort can post done; Trickle's growth comes
    // from bytesReceived.
    if (m_reply.stall == FakeReply::Stall::AfterHeader || m_reply.stall == FakeReply::Stall::Trickle)
        return;
    QTimer::singleShot(0, this, [this] { deliverBody(); });
}

void FakeClient::deliverBody()
{
    if (m_aborted)
        return;
    m_body += m_reply.body;
    setState(HttpState::BodyReceived);
    // Body ended and request done are two separate posted events, in that order. The completion
    // is posted before the body-ended handler runs, so that a parse which yields to the event
    // loop sees it arrive.
    QTimer::singleShot(0, this, [this] {
        reportDone();
        m_listener.httpBodyEnd(*this);
    });
}

void FakeClient::reportDone()
{
    // Both the normal ending and abort come through here; this flag makes a second call a no-op.
    if (m_donePosted)
        return;
    m_donePosted = true;
    QTimer::singleShot(0, this, [this] {
        // Ready is set inside the posted event, right before the listener hears of it, not when
        // the completion is posted.
        m_state = HttpState::Ready;
        m_listener.httpRequestDone(*this);
    });
}

uint64_t FakeClient::bytesReceived() const
{
    // Body bytes plus header bytes plus two more per header line; for a two-line header that adds
    // 4.
    uint64_t bytes = m_body.size();
    bytes += m_header.byteCount() + 2 * m_header.size();
    // Each call during a trickle adds one more byte, so successive calls return n+1, n+2, and so
    // on, until the client is aborted.
    if (m_reply.stall == FakeReply::Stall::Trickle && !m_header.empty() && !m_aborted)
        ++m_trickled;
    return bytes + m_trickled;
}

void FakeClient::abort()
{
    // The count rises even when done is already posted; such an abort changes nothing else.
    ++*aborts;
    if (m_donePosted)
        return;
    // This flag makes the pending startGet step and deliverBody return early.
    m_aborted = true;
    m_state = HttpState::Aborting;
    reportDone();
}

std::unique_ptr<HttpClient> FakeFactory::create(const HttpRequestSettings& settings, int ownerId, std::string& body,
                                                HttpClientListener& listener)
{
    // Unscripted URLs, and URLs scripted with an empty list, get the default page.
    FakeReply reply = FakeReply::page();
    const auto it = m_scripts.find(settings.url);
    if (it != m_scripts.end() && !it->second.empty()) {
        size_t& used = m_used[settings.url];
        // Replies are picked by index clamped to the last entry: with two replies, the first
        // create gets [0], and the second and every later one get [1].
        reply = it->second[std::min(used, it->second.size() - 1)];
        ++used;
    }
    auto client = std::make_unique<FakeClient>(settings, ownerId, body, listener, std::move(reply));
    // The QPointer tracks the client's lifetime, and the shared counter keeps the abort count
    // readable after the client is destroyed.
    made.push_back({settings.url, ownerId, client.get(), client->aborts});
    return client;
}

std::vector<std::string> FakeFactory::urls() const
{
    std::vector<std::string> out;
    for (const Made& m : made)
        out.push_back(m.url);
    return out;
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before the first round, so this returns true at once when it
    // already holds; the timeout is only checked between rounds of up to 5 ms, so it may overrun
    // slightly.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void drainEvents()
{
    // A fixed twenty non-blocking passes, so a chain of steps that each post the next gets at most
    // twenty rounds.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
