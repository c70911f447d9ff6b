// The libcurl client against the in-process test server: a listener that records every event
// of one request, and a fixture whose tests share one client factory (one multi handle), as the
// program does.
#pragma once

#include "crawl/curlclient.h"
#include "tests/support/testwebserver.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* kTestAgent = "TarnwickTest/1.0";
inline constexpr int kDoneTimeoutMs = 15000;

enum class ClientEvent { HeaderLine, HeaderEnd, BodyEnd, Done };

class RecordingListener : public HttpClientListener {
public:
    std::vector<HttpState> states;
    std::vector<std::string> lines;
    std::vector<ClientEvent> events;
    std::function<void(HttpClient&)> onHeaderEnd;
    std::function<void(HttpClient&)> onHeaderLine;

    int count(ClientEvent e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }

    void httpStateChanged(HttpClient& client) override { states.push_back(client.state()); }
    void httpHeaderLine(HttpClient& client, std::string_view line) override
    {
        lines.emplace_back(line);
        events.push_back(ClientEvent::HeaderLine);
        // Each line is already in the received header when it is reported.
        EXPECT_EQ(client.receivedHeader().back(), line);
        if (onHeaderLine)
            onHeaderLine(client);
    }
    void httpHeaderEnd(HttpClient& client) override
    {
        events.push_back(ClientEvent::HeaderEnd);
        if (onHeaderEnd)
            onHeaderEnd(client);
    }
    void httpBodyEnd(HttpClient&) override { events.push_back(ClientEvent::BodyEnd); }
    void httpRequestDone(HttpClient&) override { events.push_back(ClientEvent::Done); }
};

// One request: its receive buffer, what its listener saw, and its client.
struct Exchange {
    std::string body;
    RecordingListener listener;
    std::unique_ptr<HttpClient> client;
};

inline std::unique_ptr<Exchange> makeExchange(CurlClientFactory& factory, const HttpRequestSettings& settings,
                                              int ownerId = 1)
{
    auto exchange = std::make_unique<Exchange>();
    exchange->client = factory.create(settings, ownerId, exchange->body, exchange->listener);
    return exchange;
}

// Waits for request done, then a little longer so that a second one would be seen.
inline bool waitDone(Exchange& exchange, int timeoutMs = kDoneTimeoutMs)
{
    const bool done = QTest::qWaitFor([&] { return exchange.listener.count(ClientEvent::Done) > 0; }, timeoutMs);
    QTest::qWait(30);
    return done;
}

class CurlClientTest : public ::testing::Test {
protected:
    static constexpr int kOwnerId = 7;

    static void SetUpTestSuite() { s_factory = std::make_unique<CurlClientFactory>(); }
    static void TearDownTestSuite() { s_factory.reset(); }
    static CurlClientFactory& factory() { return *s_factory; }
    static inline std::unique_ptr<CurlClientFactory> s_factory;

    std::unique_ptr<Exchange> make(const std::string& url, const std::string& version = "1.1",
                                   const std::string& agent = kTestAgent)
    {
        HttpRequestSettings settings;
        settings.url = url;
        settings.userAgent = agent;
        settings.httpVersion = version;
        return makeExchange(factory(), settings, kOwnerId);
    }

    std::unique_ptr<Exchange> fetch(const std::string& url, const std::string& version = "1.1")
    {
        auto exchange = make(url, version);
        exchange->client->startGet();
        waitDone(*exchange);
        return exchange;
    }

    // A keep-open reply that never sends a byte.
    void scriptSilence(const std::string& target)
    {
        TestReply silent;
        silent.keepOpen = true;
        server.setReply(target, silent);
    }

    TestWebServer server;
};
