/*
 * Stateless helpers for the HTTP client: they cut a URL into its scheme, host and port, build the
 * request header lines handed to libcurl, read a reply's status line and content fields, and word
 * failures. originPart is the base of the URL helpers: urlScheme and urlOrigin both cut from its
 * result, and requestHeaderLines takes the Host line from urlOrigin. curlHeaderList wraps
 * requestHeaderLines in the form libcurl's header list needs.
 */
#include "crawl/curlhttp.h"

#include "base/asciitext.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace curlhttp {

namespace {
constexpr const char* kAcceptLine = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
} // namespace

std::string_view originPart(std::string_view url)
{
    const auto sep = url.find("://");
    if (sep == std::string_view::npos)
        return {};
    return url.substr(0, std::min(findFirstOf<'/', '?', '#'>(url, sep + 3), url.size()));
}

std::string_view urlScheme(std::string_view url)
{
    const std::string_view part = originPart(url);
    return part.substr(0, part.find("://"));
}

UrlOrigin urlOrigin(std::string_view url)
{
    UrlOrigin origin;
    const std::string_view part = originPart(url);
    if (part.empty())
        return origin;
    const auto sep = part.find("://");
    origin.scheme = std::string(part.substr(0, sep));
    std::string_view authority = part.substr(sep + 3);
    // User info ends at the last '@', so an '@' inside it cannot leave part of it in the host.
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::size_t colon = std::string_view::npos;
    // A bracketed IPv6 host has a port only when ':' directly follows ']', and keeps its brackets:
    // "[::1]:8080" gives host "[::1]", port "8080"; "a.b:8080" gives "a.b" and "8080".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            colon = close + 1;
    } else {
        colon = authority.rfind(':');
    }
    if (colon != std::string_view::npos) {
        origin.port = std::string(authority.substr(colon + 1));
        authority = authority.substr(0, colon);
    }
    origin.host = std::string(authority);
    return origin;
}

std::string errorWithNumber(const std::string& text, long number)
{
    return text + " (Error #" + std::to_string(number) + ")";
}

bool isTlsFailure(CURLcode rc)
{
    switch (rc) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return true;
    default: return false;
    }
}

std::vector<std::string> requestHeaderLines(const HttpRequestSettings& settings)
{
    const UrlOrigin origin = urlOrigin(settings.url);
    std::string host = "Host: " + origin.host;
    if (!origin.port.empty() && origin.port != "80" && origin.port != "443")
        host += ":" + origin.port;
    // "Name;" is libcurl's way of sending a header with an empty value.
    // A line break in the configured agent would end the header line early and let the
    // setting write header lines of its own.
    std::string userAgent = settings.userAgent;
    std::erase_if(userAgent, [](char c) { return c == '\r' || c == '\n'; });
    std::string agent = userAgent.empty() ? std::string("User-Agent;") : "User-Agent: " + userAgent;
    // Sent in this order: Accept, User-Agent, Host.
    return {kAcceptLine, agent, host};
}

std::vector<std::string> curlHeaderList(const HttpRequestSettings& settings)
{
    // libcurl sends a custom Host line first. An empty "Host:" entry first in the list switches
    // its own Host line off, and ours then goes out where the list puts it: last.
    std::vector<std::string> list = requestHeaderLines(settings);
    // The list becomes "Host:", Accept, User-Agent, Host.
    list.insert(list.begin(), "Host:");
    return list;
}

bool parseStatusLine(std::string_view line, int& code, std::string& reason)
{
    // Any other version, HTTP/2 included, returns false and leaves code and reason as they were.
    if (!line.starts_with("HTTP/1.0") && !line.starts_with("HTTP/1.1"))
        return false;
    // Index 9 is just past "HTTP/1.x "; the scan then skips to the first digit.
    std::size_t digit = 9;
    while (digit < line.size() && !std::isdigit(static_cast<unsigned char>(line[digit])))
        ++digit;
    if (digit >= line.size()) {
        code = 0;
        reason.clear();
        return true;
    }
    const std::string_view codeText = line.substr(digit, 3);
    int value = 0;
    const auto [end, ec] = std::from_chars(codeText.data(), codeText.data() + codeText.size(), value);
    // Up to three characters from the first digit are read; any non-digit among them makes the
    // code 0. "HTTP/1.1 404 Not Found" gives 404.
    code = (ec == std::errc() && end == codeText.data() + codeText.size()) ? value : 0;
    // The reason begins one character after the code: "Not Found" in the example above.
    reason = digit + 4 < line.size() ? line.substr(digit + 4) : std::string_view();
    return true;
}

void readContentFields(const HeaderLines& header, std::string& contentType, int64_t& contentLength)
{
    // A later field overwrites an earlier one; a field that is missing leaves its output
    // untouched.
    for (const std::string_view field : header) {
        // Both fields begin so; most lines of a reply do not.
        if (!startsWithNoCase(field, "content-"))
            continue;
        const std::string_view name = field.substr(8);
        if (startsWithNoCase(name, "type:")) {
            // Parameters stay in the value: "Text/HTML; charset=UTF-8" becomes "text/html;
            // charset=utf-8".
            contentType = asciiLower(trimSpacesAndTabs(name.substr(5)));
        } else if (startsWithNoCase(name, "length:")) {
            const std::string_view value = trimSpacesAndTabs(name.substr(7));
            int64_t length = -1;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            // Trailing text or a negative number gives -1: "12abc" and "-5" both do.
            contentLength = (ec == std::errc() && end == value.data() + value.size() && length >= 0) ? length : -1;
        }
    }
}

} // namespace curlhttp
