// The client's text work without a transfer: request lines, status line, content fields.
#include "crawl/curlhttp.h"

#include <gtest/gtest.h>

namespace {

// Ports 80 and 443 are left out whatever the scheme, so http on 443 and https on 80 both give a
// bare host; any other port stays, the host keeps its case, user info is dropped and an IPv6
// literal keeps its brackets.
TEST(CurlHttpTest, HostHeaderCarriesOnlyUnusualPorts)
{
    struct Row {
        const char* url;
        const char* host;
    } rows[] = {
        {"http://example.org/", "Host: example.org"},
        {"http://example.org:80/", "Host: example.org"},
        {"https://example.org:443/x", "Host: example.org"},
        {"http://Example.org:443/", "Host: Example.org"},
        {"https://example.org:80/", "Host: example.org"},
        {"http://example.org:8080/", "Host: example.org:8080"},
        {"https://user@example.org:8443?x", "Host: example.org:8443"},
        {"http://[::1]:81/", "Host: [::1]:81"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        HttpRequestSettings settings;
        settings.url = row.url;
        settings.userAgent = "UA";
        const auto lines = curlhttp::requestHeaderLines(settings);
        // There are three lines, with the agent second and Host third; the first line is not
        // checked here.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], "User-Agent: UA");
        EXPECT_EQ(lines[2], row.host);
    }
}

TEST(CurlHttpTest, UserAgentLine)
{
    struct Row {
        const char* agent;
        const char* line;
    } rows[] = {
        {"Mozilla/4.0 (compatible)", "User-Agent: Mozilla/4.0 (compatible)"},
        {"", "User-Agent;"},                                      // libcurl's spelling of an empty value
        {"Bot\r\nX-Injected: 1", "User-Agent: BotX-Injected: 1"}, // no header line of its own
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.agent);
        HttpRequestSettings settings;
        settings.url = "http://h.org/";
        settings.userAgent = row.agent;
        EXPECT_EQ(curlhttp::requestHeaderLines(settings)[1], row.line);
    }
    // curlHeaderList is checked separately from requestHeaderLines: with only a URL set it has
    // four entries, with the Host override first.
    HttpRequestSettings settings;
    settings.url = "http://h.org/";
    const auto list = curlhttp::curlHeaderList(settings);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.front(), "Host:"); // switches libcurl's own Host line off
}

// Only HTTP/1.0 and HTTP/1.1 status lines are accepted. Spaces before the code are skipped, and a
// three-character code that is not a number reads as 0 while the reason is still taken.
TEST(CurlHttpTest, StatusLineReading)
{
    struct Row {
        const char* line;
        bool http1;
        int code;
        const char* reason;
    } rows[] = {
        {"HTTP/1.1 200 OK", true, 200, "OK"},
        {"HTTP/1.0 404 Not Found", true, 404, "Not Found"},
        {"HTTP/1.1  302  Found", true, 302, " Found"}, // reason starts four after the digit
        {"HTTP/1.1 200", true, 200, ""},
        {"HTTP/1.1 2x0 Odd", true, 0, "Odd"}, // three characters that are not a number
        {"HTTP/1.1", true, 0, ""},
        {"HTTP/2 200 OK", false, 0, ""},
        {"HTTP/1.2 200 OK", false, 0, ""},
        {"ICY 200 OK", false, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // The sentinels show that an accepted line overwrites both outputs, even with 0 and an
        // empty reason; for rejected lines the outputs are not checked.
        int code = -1;
        std::string reason = "unchanged";
        EXPECT_EQ(curlhttp::parseStatusLine(row.line, code, reason), row.http1);
        if (row.http1) {
            EXPECT_EQ(code, row.code);
            EXPECT_EQ(reason, row.reason);
        }
    }
}

// Field names match in any case, and the type is trimmed and lower-cased in full, parameters
// included. The length must be only digits once surrounding spaces are trimmed, and it must fit in
// 64 bits; otherwise it is -1.
TEST(CurlHttpTest, ContentFields)
{
    struct Row {
        HeaderLines header;
        const char* type;
        int64_t length;
    } rows[] = {
        {{"HTTP/1.1 200 OK", "Content-Type: Text/HTML; Charset=ISO-8859-1", "Content-Length: 42"},
         "text/html; charset=iso-8859-1",
         42},
        {{"HTTP/1.1 200 OK", "content-type:image/png  ", "CONTENT-LENGTH:  7 "}, "image/png", 7},
        {{"HTTP/1.1 200 OK"}, "", -1},
        {{"HTTP/1.1 200 OK", "Content-Length: -3"}, "", -1},                   // negative is no length
        {{"HTTP/1.1 200 OK", "Content-Length: 12abc"}, "", -1},                // trailing junk
        {{"HTTP/1.1 200 OK", "Content-Length: 99999999999999999999"}, "", -1}, // overflow
        {{"HTTP/1.1 200 OK", "Content-Length: 5000000000"}, "", 5000000000},   // past 32 bits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header.back());
        std::string type;
        // Because the length starts at -1, rows that expect -1 pass whether the reader writes -1
        // or leaves the value alone.
        int64_t length = -1;
        curlhttp::readContentFields(row.header, type, length);
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(length, row.length);
    }
}

// Scheme and host keep the case they were written in, and the port is empty when absent.
// originPart keeps user info but stops before the path, query or fragment, and text without a
// scheme gives all empty fields.
TEST(CurlHttpTest, OriginIsSchemeHostAndPortAsWritten)
{
    struct Row {
        const char* url;
        const char* scheme;
        const char* host;
        const char* port;
        const char* part;
    } rows[] = {
        {"http://www.Example.org/a", "http", "www.Example.org", "", "http://www.Example.org"},
        {"HTTPS://h.org:8443?x", "HTTPS", "h.org", "8443", "HTTPS://h.org:8443"},
        {"http://user:pw@h.org:81#f", "http", "h.org", "81", "http://user:pw@h.org:81"},
        {"http://[::1]:8080/", "http", "[::1]", "8080", "http://[::1]:8080"},
        {"http://[::1]/", "http", "[::1]", "", "http://[::1]"},
        {"http://h.org", "http", "h.org", "", "http://h.org"},
        {"no scheme", "", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const curlhttp::UrlOrigin origin = curlhttp::urlOrigin(row.url);
        EXPECT_EQ(origin.scheme, row.scheme);
        EXPECT_EQ(origin.host, row.host);
        EXPECT_EQ(origin.port, row.port);
        EXPECT_EQ(curlhttp::originPart(row.url), row.part);
        EXPECT_EQ(curlhttp::urlScheme(row.url), row.scheme);
    }
}

} // namespace
