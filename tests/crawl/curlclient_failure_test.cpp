// How a libcurl request ends when it does not end well: failures become a status and a reason,
// broken replies still end in exactly one request done, and aborts and destruction, from
// outside or from inside the client's own events, leave nothing behind.
#include "curlclientfixture.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Empty subclasses that only group the tests under two suite names; every helper comes from
// CurlClientTest.
class CurlClientFailureTest : public CurlClientTest {};
class CurlClientAbortTest : public CurlClientTest {};

TEST_F(CurlClientFailureTest, FailuresBecomeStatusAndReason)
{
    // A port that surely refuses: bound, never listened on.
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding with port 0 lets the kernel pick a free port, and getsockname reads it back. Because
    // the socket never listens, connecting to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string refusedUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    // Both replies end before a whole status line arrives: one sends nothing, the other a cut-off
    // status line.
    server.setReply("/silent-close", TestReply{});
    server.setReply("/half-status", TestReply{"HTTP/1.1 20"});

    // Connection and lookup failures expect 404, and unknown schemes expect 501. A reason of
    // "can't connect: " is checked only as a prefix, since the text after it depends on the
    // system.
    struct Row {
        std::string url;
        int status;
        std::string reason;
    } rows[] = {
        {refusedUrl, 404, "can't connect: Connection refused (Error #111)"},
        {"http://no-such-host.invalid/", 404, "can't resolve hostname to IP address"},
        // IPv4 is preferred, yet an IPv6 literal is still tried: this ends at the connection
        // (nothing listens there), not at the lookup.
        {"http://[::1]:" + std::to_string(ntohs(address.sin_port)) + "/", 404, "can't connect: "},
        {"ftp://127.0.0.1/file", 501, "Protocol \"ftp\" not implemented"},
        {"Gopher://127.0.0.1/", 501, "Protocol \"Gopher\" not implemented"},
        {server.url("/silent-close"), 0, "HTTP no status code (connection closed prematurely)"},
        {server.url("/half-status"), 0, "HTTP no status code (connection closed prematurely)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        auto exchange = make(row.url);
        exchange->client->startGet();
        // Done is never reported from inside startGet, even when the request fails at once;
        // waitDone then runs the event loop until it arrives.
        EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 0); // never from inside startGet
        waitDone(*exchange);
        EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
        EXPECT_EQ(exchange->listener.count(ClientEvent::HeaderEnd), 0);
        EXPECT_EQ(exchange->client->statusCode(), row.status);
        // rfind(reason, 0) == 0 tests for a prefix.
        if (row.reason == "can't connect: ")
            EXPECT_EQ(exchange->client->reasonPhrase().rfind(row.reason, 0), 0u) << exchange->client->reasonPhrase();
        else
            EXPECT_EQ(exchange->client->reasonPhrase(), row.reason);
        EXPECT_EQ(exchange->client->contentType(), "");
    }
    ::close(blocker);
}

// One request per case, each to the same path with its reply replaced. In every case exactly one
// Done must arrive and the client must end in Ready.
TEST_F(CurlClientFailureTest, BrokenRepliesEndInOneRequestDoneAndNeverLookGood)
{
    // What the server sends, and what becomes of it. A reply the HTTP library gives up on after
    // its status line has status 0, a reason that names the cause, and no body to read.
    // Good: the HTTP library reads the reply its own way and the row shows what it read.
    enum class Outcome { NoStatus, BrokenOff, Good, Any };
    // Built by appending a char, so that the NUL byte is kept inside the string.
    const std::string nulLine = std::string("X-Nul: a") + '\0' + "b\r\n";
    const struct {
        const char* name;
        std::string bytes;
        Outcome outcome;
        const char* cause; // part of the reason of a broken-off reply
    } cases[] = {
        {"garbage", "garbage garbage\r\n\r\n", Outcome::NoStatus, ""},
        {"http2 status line", "HTTP/2 200 OK\r\nContent-Length: 0\r\n\r\n", Outcome::Any, ""},
        {"binary", std::string("\0\0\x01\xff\xfe", 5), Outcome::NoStatus, ""},
        {"header line over the limit", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(300 * 1024, 'a') + "\r\n\r\n",
         Outcome::BrokenOff, "header too large"},
        {"header that never ends", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n", Outcome::BrokenOff,
         "header never ended"},
        {"endless header line", "HTTP/1.1 200 OK\r\n" + std::string(20000, 'X'), Outcome::BrokenOff,
         "header never ended"},
        {"NUL in a header line", "HTTP/1.1 200 OK\r\nX-Before: 1\r\n" + nulLine + "Content-Length: 2\r\n\r\nok",
         Outcome::BrokenOff, "Nul"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/html\r\n\r\nzz\r\n",
         Outcome::BrokenOff, "chunk"},
        {"body shorter than its length",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100\r\n\r\n<a href=x>", Outcome::BrokenOff,
         "remaining"},
        {"length with trailing junk", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1x\r\n\r\nabc",
         Outcome::Good, ""},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: -5\r\n\r\nabc",
         Outcome::BrokenOff, ""},
        {"many header lines",
         "HTTP/1.1 200 OK\r\n" +
             [] {
                 // 5000 short lines, each well under the line limit, to show that their number
                 // alone does not break the reply.
                 std::string lines;
                 for (int i = 0; i < 5000; ++i)
                     lines += "X-Line-" + std::to_string(i) + ": value\r\n";
                 return lines;
             }()
             + "Content-Length: 2\r\n\r\nok",
         Outcome::Good, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/broken", TestReply{c.bytes});
        auto exchange = fetch(server.url("/broken"));
        EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
        EXPECT_EQ(exchange->client->state(), HttpState::Ready);
        const std::string& reason = exchange->client->reasonPhrase();
        switch (c.outcome) {
        case Outcome::NoStatus:
            EXPECT_EQ(exchange->client->statusCode(), 0);
            EXPECT_EQ(reason, "HTTP no status code (connection closed prematurely)");
            EXPECT_FALSE(exchange->client->replyBroken());
            break;
        case Outcome::BrokenOff:
            EXPECT_EQ(exchange->client->statusCode(), 0);
            EXPECT_EQ(reason.rfind("HTTP reply broken off (", 0), 0u) << reason;
            EXPECT_NE(reason.find(c.cause), std::string::npos) << reason;
            EXPECT_TRUE(exchange->client->replyBroken());
            EXPECT_EQ(exchange->listener.count(ClientEvent::BodyEnd), 0) << "a cut-short body is not a page";
            // A broken-off reply still keeps the header lines it received, starting with the
            // status line.
            ASSERT_FALSE(exchange->client->receivedHeader().empty());
            EXPECT_EQ(exchange->client->receivedHeader()[0], "HTTP/1.1 200 OK") << "what came is kept";
            break;
        case Outcome::Good:
            EXPECT_EQ(exchange->client->statusCode(), 200);
            EXPECT_FALSE(exchange->client->replyBroken());
            break;
        case Outcome::Any: break;
        }
    }
}

// 4 MiB in 16 KiB chunks 2 ms apart is 256 chunks, at least half a second of sending. The client
// decides at header end to stop, so most of the image must never be sent.
TEST_F(CurlClientAbortTest, ImageAbortedAtHeaderEndIsNotDownloaded)
{
    const std::string image(4 * 1024 * 1024, 'x');
    TestReply reply{TestWebServer::response(200, "OK", {"Content-Type: image/JPEG"}, image)};
    reply.chunkSize = 16 * 1024;
    reply.chunkDelayMs = 2;
    server.setReply("/big.jpg", reply);

    auto exchange = make(server.url("/big.jpg"));
    exchange->listener.onHeaderEnd = [](HttpClient& client) { EXPECT_TRUE(client.endAfterHeader()); };
    exchange->client->startGet();
    ASSERT_TRUE(waitDone(*exchange));
    const RecordingListener& l = exchange->listener;
    EXPECT_EQ(l.count(ClientEvent::Done), 1);
    EXPECT_EQ(l.count(ClientEvent::BodyEnd), 0);
    EXPECT_EQ(exchange->client->statusCode(), 200);
    EXPECT_EQ(exchange->client->reasonPhrase(), "OK");
    // The content type is expected in lower case although the server sent "image/JPEG".
    EXPECT_EQ(exchange->client->contentType(), "image/jpeg");
    EXPECT_LT(exchange->body.size(), image.size());
    EXPECT_NE(std::find(l.states.begin(), l.states.end(), HttpState::Aborting), l.states.end());

    ASSERT_TRUE(server.waitForFinished(1, 10000));
    const TestRequestRecord record = server.requests().front();
    EXPECT_TRUE(record.peerClosed);
    // The client closed its side while less than half of the body had been sent.
    EXPECT_LT(record.bytesSent, record.bytesToSend / 2);
}

// The wait ends only after the server has read request bytes, so the abort hits a request waiting
// for its header.
TEST_F(CurlClientAbortTest, AbortWhileWaitingForHeader)
{
    scriptSilence("/never");
    auto exchange = make(server.url("/never"));
    exchange->client->startGet();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto r = server.requests();
            return !r.empty() && !r.front().request.empty();
        },
        10000));
    exchange->client->abort();
    EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 0); // reported later, from the event loop
    exchange->client->abort();                                 // a second abort adds nothing
    ASSERT_TRUE(waitDone(*exchange));
    // Gives a duplicate Done time to arrive before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
    EXPECT_EQ(exchange->client->statusCode(), 0);
    EXPECT_TRUE(server.waitForFinished(1, 10000)); // the connection was closed
}

// Even an abort before startGet reports one Done, from the event loop, and sends no request.
TEST_F(CurlClientAbortTest, AbortOfIdleClientReportsOneCompletion)
{
    auto exchange = make(server.url("/"));
    exchange->client->abort();
    EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 0);
    ASSERT_TRUE(waitDone(*exchange));
    EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
    EXPECT_EQ(server.requestCount(), 0u);
}

// An abort from inside the first header line stops the header there, so HeaderEnd never comes.
TEST_F(CurlClientAbortTest, AbortFromHeaderLineEndsTheTransfer)
{
    server.setPage("/p", "<html></html>");
    auto exchange = make(server.url("/p"));
    exchange->listener.onHeaderLine = [](HttpClient& client) { client.abort(); };
    exchange->client->startGet();
    ASSERT_TRUE(waitDone(*exchange));
    EXPECT_EQ(exchange->listener.count(ClientEvent::HeaderLine), 1);
    EXPECT_EQ(exchange->listener.count(ClientEvent::HeaderEnd), 0);
    EXPECT_EQ(exchange->listener.count(ClientEvent::Done), 1);
}

// The BodyEnd handler pumps the event loop and aborts. Done must still wait until the handler
// returns, and it must come once.
TEST_F(CurlClientAbortTest, RequestDoneWaitsForTheBodyEndedHandler)
{
    server.setPage("/p", "<html><a href=x>x</a></html>");
    auto exchange = make(server.url("/p"));
    bool doneDuringBodyEnd = false;
    struct PumpingListener : RecordingListener {
        bool* doneDuringBodyEnd = nullptr;
        void httpBodyEnd(HttpClient& client) override
        {
            RecordingListener::httpBodyEnd(client);
            // Page reading yields to the event loop and may be cut short meanwhile.
            for (int i = 0; i < 20; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(2);
            }
            client.abort();
            QCoreApplication::processEvents();
            *doneDuringBodyEnd = count(ClientEvent::Done) > 0;
        }
    };
    PumpingListener listener;
    listener.doneDuringBodyEnd = &doneDuringBodyEnd;
    HttpRequestSettings settings;
    settings.url = server.url("/p");
    // Built straight from the factory so that the pumping listener, not the exchange's own
    // listener, gets the events.
    auto client = factory().create(settings, 1, exchange->body, listener);
    client->startGet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.count(ClientEvent::Done) > 0; }, kDoneTimeoutMs));
    QTest::qWait(50);
    EXPECT_FALSE(doneDuringBodyEnd);
    EXPECT_EQ(listener.count(ClientEvent::BodyEnd), 1);
    EXPECT_EQ(listener.count(ClientEvent::Done), 1);
}

// Destroying the client while its request waits must close the connection. The next fetch then
// still works.
TEST_F(CurlClientAbortTest, DestroyingARunningClientIsSafe)
{
    scriptSilence("/never");
    {
        auto exchange = make(server.url("/never"));
        exchange->client->startGet();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 10000));
        exchange->client.reset();
    }
    EXPECT_TRUE(server.waitForFinished(1, 10000));
    server.setPage("/after", "fine", "text/plain");
    auto next = fetch(server.url("/after"));
    EXPECT_EQ(next->body, "fine");
}

// Client b waits on a silent page. Inside a's header-end callback, c is started and b is
// destroyed; both must work while a's transfer is still running.
TEST_F(CurlClientAbortTest, StartAndDestroyOtherClientsFromInsideCallbacks)
{
    scriptSilence("/never");
    server.setPage("/a", "a", "text/plain");
    server.setPage("/c", "c", "text/plain");

    auto b = make(server.url("/never"));
    b->client->startGet();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 10000));

    std::unique_ptr<Exchange> c;
    auto a = make(server.url("/a"));
    a->listener.onHeaderEnd = [&](HttpClient&) {
        // Both happen while libcurl is inside its header callback for "a".
        c = make(server.url("/c"));
        c->client->startGet();
        b->client.reset();
    };
    a->client->startGet();
    ASSERT_TRUE(waitDone(*a));
    ASSERT_TRUE(c);
    ASSERT_TRUE(waitDone(*c));
    EXPECT_EQ(a->body, "a");
    EXPECT_EQ(c->body, "c");
    EXPECT_EQ(c->listener.count(ClientEvent::Done), 1);
    EXPECT_EQ(b->listener.count(ClientEvent::Done), 0); // destroyed before it finished: nothing to report
    // Three connections ended: a's, c's and the one b left open when it was destroyed.
    EXPECT_TRUE(server.waitForFinished(3, 10000));      // b's connection was closed too
}

} // namespace
