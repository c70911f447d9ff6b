// The libcurl client over TLS: any server certificate and any TLS version from 1.0 up is
// accepted, the Host line names a port only when it is not the scheme's default, and a failed
// handshake is a 404 with the system's reason.
#include "curlclientfixture.h"

namespace {

HttpRequestSettings getOf(const std::string& url, const std::string& agent = kTestAgent)
{
    HttpRequestSettings settings;
    settings.url = url;
    settings.userAgent = agent;
    return settings;
}

TEST(CurlClientHttpsTest, SelfSignedServersOfAnyTlsVersionAreReached)
{
    struct Row {
        const char* name;
        bool legacyTlsOnly;
    } const rows[] = {
        {"current TLS", false},
        {"TLS 1.0 only", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestWebServer tls(TestWebServer::Scheme::Https);
        if (row.legacyTlsOnly)
            tls.setLegacyTlsOnly();
        tls.setPage("/secure", "<html>secret</html>");
        CurlClientFactory factory;
        for (int i = 0; i < 2; ++i) { // the second one may resume the cached TLS session
            auto exchange = makeExchange(factory, getOf(tls.url("/secure")));
            exchange->client->startGet();
            ASSERT_TRUE(waitDone(*exchange));
            EXPECT_EQ(exchange->client->protocol(), "https");
            EXPECT_EQ(exchange->client->statusCode(), 200) << exchange->client->reasonPhrase();
            EXPECT_EQ(exchange->body, "<html>secret</html>");
            EXPECT_EQ(exchange->client->contentType(), "text/html");
        }
    }
}

TEST(CurlClientHttpsTest, HostLineOnTheWireOmitsDefaultPorts)
{
    TestWebServer plain;
    TestWebServer tls(TestWebServer::Scheme::Https);
    plain.setPage("/x", "x", "text/plain");
    tls.setPage("/x", "x", "text/plain");
    CurlClientFactory factory;
    const std::string plainPort = std::to_string(plain.port());
    factory.multi().setConnectTo({"www.example.test:80:127.0.0.1:" + plainPort,
                                  "www.example.test:8080:127.0.0.1:" + plainPort,
                                  "www.example.test:443:127.0.0.1:" + std::to_string(tls.port())});
    struct Row {
        std::string url;
        TestWebServer* server;
        std::string host;
    } rows[] = {
        {"http://www.example.test/x", &plain, "Host: www.example.test\r\n"},
        {"http://www.example.test:8080/x", &plain, "Host: www.example.test:8080\r\n"},
        {"https://www.example.test/x", &tls, "Host: www.example.test\r\n"},
        {"http://www.example.test:8080/x", &plain, "Host: www.example.test:8080\r\n"}, // the same as before last
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        auto exchange = makeExchange(factory, getOf(row.url));
        exchange->client->startGet();
        ASSERT_TRUE(waitDone(*exchange));
        EXPECT_EQ(exchange->body, "x");
        EXPECT_EQ(exchange->client->hostName(), "www.example.test");
        const std::string request = row.server->requests().back().request;
        const std::string tail = row.host + "\r\n";
        ASSERT_GE(request.size(), tail.size());
        EXPECT_EQ(request.substr(request.size() - tail.size()), tail);
    }
}

TEST(CurlClientHttpsTest, TlsHandshakeFailureIsA404)
{
    // A plain HTTP server that talks first: the TLS hello gets an HTTP reply.
    TestWebServer plain;
    plain.setGreeting("HTTP/1.1 400 Bad Request\r\n\r\n");
    CurlClientFactory factory;
    auto exchange = makeExchange(factory, getOf("https://127.0.0.1:" + std::to_string(plain.port()) + "/", ""));
    exchange->client->startGet();
    ASSERT_TRUE(waitDone(*exchange));
    EXPECT_EQ(exchange->client->statusCode(), 404);
    EXPECT_NE(exchange->client->reasonPhrase().find("(Error #"), std::string::npos) << exchange->client->reasonPhrase();
}

} // namespace
