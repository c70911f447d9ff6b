// What the libcurl client sends and how it reads what comes back: the request on the wire, the
// status line, header lines and content fields, the body, and the order of the events.
#include "curlclientfixture.h"

namespace {

// Adds nothing of its own: the tests below use the fixture's server, make, fetch, waitDone,
// factory() and s_factory.
class CurlClientReplyTest : public CurlClientTest {};

// The URL ends in a fragment, which must not reach the wire. The whole request is compared byte
// for byte, so an extra, missing or reordered header line fails. The rows cover both HTTP
// versions, a browser-like agent and an empty agent.
TEST_F(CurlClientReplyTest, SendsExactlyTheExpectedRequest)
{
    server.setPage("/dir/page.html?q=1&r=two", "<html></html>");
    struct Row {
        std::string version;
        std::string agent;
    } rows[] = {{"1.0", kTestAgent}, {"1.1", kTestAgent}, {"1.1", "Mozilla/4.0 (compatible; x)"}, {"1.0", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version + " " + row.agent);
        // The server keeps records across rows, so the count is taken first to check that each row
        // adds exactly one request.
        const std::size_t before = server.requestCount();
        auto exchange = make(server.url("/dir/page.html?q=1&r=two#frag"), row.version, row.agent);
        exchange->client->startGet();
        waitDone(*exchange);
        // The result of waitDone is not checked; this assert on a count of one also catches a
        // second completion.
        ASSERT_EQ(exchange->listener.count(ClientEvent::Done), 1);
        const auto records = server.requests();
        ASSERT_EQ(records.size(), before + 1);
        // An empty agent goes out as a bare field name.
        const std::string agentLine = row.agent.empty() ? std::string("User-Agent:") : "User-Agent: " + row.agent;
        EXPECT_EQ(records.back().request,
                  "GET /dir/page.html?q=1&r=two HTTP/" + row.version + "\r\n"
                      + "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n" + agentLine + "\r\n"
                      + "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
    }
}

// The body "<html><title>t</title></html>" is 6+7+1+8+7 = 29 bytes, which is the content length
// expected below.
TEST_F(CurlClientReplyTest, CompleteTextReplyInOrder)
{
    server.setReply("/page",
                    TestReply{TestWebServer::response(200, "OK Fine", {"Content-Type: Text/HTML; Charset=UTF-8"},
                                                      "<html><title>t</title></html>")});
    auto exchange = fetch(server.url("/page"));
    const HttpClient& client = *exchange->client;
    const RecordingListener& l = exchange->listener;
    EXPECT_EQ(client.statusCode(), 200);
    EXPECT_EQ(client.reasonPhrase(), "OK Fine");
    // The whole field value is lowercased, including the charset parameter, which was sent as
    // "Charset=UTF-8".
    EXPECT_EQ(client.contentType(), "text/html; charset=utf-8");
    EXPECT_EQ(client.contentLength(), 29);
    EXPECT_EQ(exchange->body, "<html><title>t</title></html>");
    // The owner id given when the client is made comes back unchanged.
    EXPECT_EQ(client.ownerId(), kOwnerId);
    EXPECT_EQ(client.protocol(), "http");
    EXPECT_EQ(client.hostName(), "127.0.0.1");
    ASSERT_FALSE(l.lines.empty());
    EXPECT_EQ(l.lines.front(), "HTTP/1.1 200 OK Fine");
    // Every line the listener saw, in order, must match what the client keeps as its received
    // header.
    EXPECT_EQ(HeaderLines(l.lines), client.receivedHeader());

    // Lines, one header end, body end, then request done last.
    std::vector<ClientEvent> expected(l.lines.size(), ClientEvent::HeaderLine);
    // The expected sequence is built from the real line count, so the server's header size is not
    // hard-coded. For example, three lines give HeaderLine ×3, then HeaderEnd, BodyEnd and Done.
    expected.insert(expected.end(), {ClientEvent::HeaderEnd, ClientEvent::BodyEnd, ClientEvent::Done});
    EXPECT_EQ(l.events, expected);

    // These are the exact state changes of a plain successful GET, in order, with no other state
    // in between.
    const std::vector<HttpState> states = {
        HttpState::DnsLookup,   HttpState::DnsLookupDone, HttpState::Connected, HttpState::WaitingHeader,
        HttpState::WaitingBody, HttpState::BodyReceived,  HttpState::Ready,
    };
    EXPECT_EQ(l.states, states);
    EXPECT_EQ(client.state(), HttpState::Ready);
}

// The 100 Continue block, with its X-Interim line, must not become the received header. HeaderEnd
// fires only once, for the final 200 reply.
TEST_F(CurlClientReplyTest, InterimReplyIsDiscarded)
{
    server.setReply("/c",
                    TestReply{"HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
                              + TestWebServer::response(200, "OK", {"Content-Type: text/plain"}, "hi")});
    auto exchange = fetch(server.url("/c"));
    EXPECT_EQ(exchange->client->statusCode(), 200);
    ASSERT_FALSE(exchange->client->receivedHeader().empty());
    EXPECT_EQ(exchange->client->receivedHeader().front(), "HTTP/1.1 200 OK");
    EXPECT_EQ(exchange->listener.count(ClientEvent::HeaderEnd), 1);
    EXPECT_EQ(exchange->body, "hi");
}

// With no Content-Type field the type comes from the body. Markup that opens with an html tag, in
// either case, or with a doctype gives text/html. Plain text and an empty body give an empty type
// rather than a guess.
TEST_F(CurlClientReplyTest, ContentTypeWithoutHeaderField)
{
    struct Row {
        const char* body;
        const char* type;
    } rows[] = {
        {"<HTML><body>x</body></HTML>", "text/html"},
        {"<!doctype html><p>", "text/html"},
        {"just text", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        server.setReply("/n", TestReply{TestWebServer::response(200, "OK", {}, row.body)});
        auto exchange = fetch(server.url("/n"));
        EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
        EXPECT_EQ(exchange->client->statusCode(), 200);
        EXPECT_EQ(exchange->client->reasonPhrase(), "OK");
        EXPECT_EQ(exchange->client->contentType(), row.type);
    }
}

TEST_F(CurlClientReplyTest, RedirectIsReportedNotFollowed)
{
    server.setRedirect("/old", "/new");
    auto exchange = fetch(server.url("/old"));
    EXPECT_EQ(exchange->client->statusCode(), 301);
    EXPECT_EQ(exchange->client->reasonPhrase(), "Moved Permanently");
    const auto& lines = exchange->listener.lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Location: /new"), lines.end());
    // Only one request reached the server, so /new was never fetched.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
}

// The body is 1 MiB over kMaxBodySize. The stored body stops exactly at the cap, yet BodyEnd, Done
// and 200 OK are reported as for a whole reply.
TEST_F(CurlClientReplyTest, BodyIsCappedAndReportedComplete)
{
    const std::string huge(CurlClient::kMaxBodySize + 1024 * 1024, 'a');
    server.setPage("/huge", huge, "text/plain");
    auto exchange = fetch(server.url("/huge"));
    EXPECT_EQ(exchange->listener.count(ClientEvent::BodyEnd), 1);
    EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
    EXPECT_EQ(exchange->body.size(), CurlClient::kMaxBodySize);
    EXPECT_EQ(exchange->client->statusCode(), 200);
    EXPECT_EQ(exchange->client->reasonPhrase(), "OK");
}

// Thirty clients share one factory and are all started before any finishes. Each must end with its
// own page, so bodies are never crossed between transfers that run at the same time.
TEST_F(CurlClientReplyTest, ManyRequestsAtOnce)
{
    for (int i = 0; i < 30; ++i)
        server.setPage("/p" + std::to_string(i), "page " + std::to_string(i), "text/plain");
    std::vector<std::unique_ptr<Exchange>> exchanges;
    for (int i = 0; i < 30; ++i) {
        exchanges.push_back(make(server.url("/p" + std::to_string(i))));
        exchanges.back()->client->startGet();
    }
    // This waits up to 20 s for every Done, then 30 ms more, so that a second Done on any client
    // would be counted.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(exchanges.begin(), exchanges.end(),
                               [](const auto& e) { return e->listener.count(ClientEvent::Done) > 0; });
        },
        20000));
    QTest::qWait(30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(exchanges[i]->listener.count(ClientEvent::Done), 1);
        EXPECT_EQ(exchanges[i]->body, "page " + std::to_string(i));
    }
}

} // namespace

TEST_F(CurlClientReplyTest, OnlyAWholeHttp11ReplyHandsItsConnectionOn)
{
    // Two requests in turn to a server that keeps connections open: whether the second one
    // came on the first one's connection. The request bytes are the same either way.
    server.setKeepAlive(true);
    server.setPage("/page", "<p>whole</p>");
    // The reply promises 50 bytes, sends 3, then closes. It is broken off, so its connection
    // cannot carry the next request.
    TestReply shortBody{"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 50\r\n\r\n<p>"};
    shortBody.closeAfter = true;
    server.setReply("/short", shortBody);
    // 1 MiB is sent in 16 KiB chunks with 2 ms pauses, 64 chunks in all, so it is still streaming
    // when the header ends. The 2000-byte icon below is sent unchunked.
    TestReply image{TestWebServer::response(200, "OK", {"Content-Type: image/png"}, std::string(1 << 20, 'x'))};
    image.chunkSize = 16 * 1024;
    image.chunkDelayMs = 2;
    server.setReply("/image", image);
    server.setPage("/icon", std::string(2000, 'i'), "image/png");

    // sameConnection is the expected result: whether the second request arrives on the first
    // request's connection.
    const struct {
        const char* name;
        std::string firstPath;
        std::string version;
        bool reuseOn;
        bool endAfterHeader;
        bool sameConnection;
    } cases[] = {
        {"a whole reply", "/page", "1.1", true, false, true},
        {"HTTP/1.0", "/page", "1.0", true, false, false},
        {"reuse switched off", "/page", "1.1", false, false, false},
        {"a long body unwanted after its header", "/image", "1.1", true, true, false},
        {"a short body unwanted after its header", "/icon", "1.1", true, true, true},
        {"broken off", "/short", "1.1", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection cache for every case.
        s_factory = std::make_unique<CurlClientFactory>();
        factory().multi().setConnectionReuse(c.reuseOn);
        const std::size_t before = server.requestCount();

        auto first = make(server.url(c.firstPath), c.version);
        if (c.endAfterHeader)
            first->listener.onHeaderEnd = [](HttpClient& client) { client.endAfterHeader(); };
        first->client->startGet();
        ASSERT_TRUE(waitDone(*first));
        if (c.endAfterHeader) {
            EXPECT_EQ(first->body, "") << "an unwanted body is never kept";
        }
        auto second = fetch(server.url("/page"), c.version);
        EXPECT_EQ(second->client->statusCode(), 200);
        EXPECT_EQ(second->body, "<p>whole</p>");

        const std::vector<TestRequestRecord> records = server.requests();
        ASSERT_EQ(records.size(), before + 2);
        const TestRequestRecord& a = records[before];
        const TestRequestRecord& b = records[before + 1];
        // The server tags each record with its connection. Equal tags mean the second request went
        // over the first request's socket.
        EXPECT_EQ(a.connection == b.connection, c.sameConnection);
        // No Connection field is sent in any case, so reuse follows from the version, the reuse
        // switch and how the first reply ended, not from the request text.
        EXPECT_EQ(b.request.find("Connection:"), std::string::npos) << b.request;
        // Everything after the request line is compared, so only the request line may differ
        // between the two requests.
        EXPECT_EQ(b.request.substr(b.request.find("\r\n")), a.request.substr(a.request.find("\r\n")))
            << "the same header lines";
    }
}
