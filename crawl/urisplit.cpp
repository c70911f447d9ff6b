/*
 * Splits a URL text into scheme, user, password, host, port, path, document, query and fragment
 * with plain string searches, and joins parts back into URL texts. splitUri builds owned strings
 * after turning backslashes into slashes. uriAuthority and uriHost return views into the caller's
 * text without allocating, and they treat backslashes as slashes while reading. All three find the
 * port's colon through portColon. uriPrefix and rebuildUri only concatenate fields, so they give
 * back whatever splitUri put there.
 */
#include "crawl/urisplit.h"

#include "base/asciitext.h"

#include <algorithm>

namespace {

// Where the port's ":" is in an authority without user name: an IPv6 address in brackets holds
// colons of its own, so the search begins after its "]".
std::size_t portColon(std::string_view authority)
{
    // Without a leading "[" or without a "]", the search starts at 0. For example, "[::1]:8080"
    // starts at the "]" (index 4) and finds the colon at 5, and "host:80" finds index 4.
    const std::size_t close = authority.starts_with('[') ? authority.find(']') : std::string_view::npos;
    return authority.find(':', close == std::string_view::npos ? 0 : close);
}

} // namespace

UriParts splitUri(const std::string& url)
{
    UriParts parts;
    std::string text = url;
    std::replace(text.begin(), text.end(), '\\', '/');

    const auto separator = text.find("://");
    // Without "://", every field stays empty and hasPort stays false.
    if (separator == std::string::npos)
        return parts;
    parts.scheme = text.substr(0, separator);
    const std::string rest = text.substr(separator + 3);

    // The authority also ends at "?" or "#": "http://host?q" names the host "host", not "host?q".
    const auto authorityEnd = std::min(findFirstOf<'/', '?', '#'>(rest), rest.size());
    std::string authority = rest.substr(0, authorityEnd);
    std::string remainder = rest.substr(authorityEnd);
    // The slash between the authority and the path is dropped here and put back below as the
    // path's leading "/".
    if (!remainder.empty() && remainder.front() == '/')
        remainder.erase(0, 1);

    // rfind, so an "@" inside the user info does not end it. In "a@b:c@host", the user is "a@b"
    // and the password is "c".
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        authority.erase(0, at + 1);
        const auto colon = userInfo.find(':');
        parts.user = userInfo.substr(0, colon);
        if (colon != std::string::npos)
            parts.password = userInfo.substr(colon + 1);
    }
    // "host:" gives an empty port with hasPort true, and uriPrefix then writes no ":".
    const auto colon = portColon(authority);
    parts.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        parts.hasPort = true;
        parts.port = authority.substr(colon + 1);
    }

    // The fragment is cut off first, so a "?" inside it is never taken for the query.
    const auto hash = remainder.find('#');
    if (hash != std::string::npos) {
        parts.fragment = remainder.substr(hash + 1);
        remainder.erase(hash);
    }

    // The directory part ends at the last "/" before the query; without "?" a "=" marks where
    // parameters begin, so that slashes inside them are not taken for directories.
    const auto question = remainder.find('?');
    // "a/b?x=1/2" gives path "/a/", document "b" and query "?x=1/2". "a/b=1/2" gives path "/a/"
    // and document "b=1/2".
    const auto paramsAt = question != std::string::npos ? question : remainder.find('=');
    const std::string head = remainder.substr(0, paramsAt);
    const auto lastSlash = head.rfind('/');
    const std::size_t documentStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    // The path always begins with "/". With no slash in the head, it is "/" alone and the whole
    // head is the document.
    parts.path.assign(1, '/').append(remainder, 0, documentStart);
    if (question != std::string::npos) {
        parts.document = remainder.substr(documentStart, question - documentStart);
        parts.query = remainder.substr(question);
    } else {
        parts.document = remainder.substr(documentStart);
    }
    return parts;
}

namespace {

bool isSlash(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

std::string_view uriAuthority(std::string_view url)
{
    // Backslashes count as slashes, as in splitUri.
    std::size_t separator = std::string_view::npos;
    // The loop stops while two characters still follow the colon, so reading i + 1 and i + 2 stays
    // in range.
    for (std::size_t i = url.find(':'); i != std::string_view::npos && i + 2 < url.size(); i = url.find(':', i + 1)) {
        if (isSlash(url[i + 1]) && isSlash(url[i + 2])) {
            separator = i;
            break;
        }
    }
    if (separator == std::string_view::npos)
        return {};
    std::string_view authority = url.substr(separator + 3);
    authority = authority.substr(0, std::min(findFirstOf<'/', '?', '#', '\\'>(authority), authority.size()));
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return authority;
}

std::string_view uriHost(std::string_view url)
{
    const std::string_view authority = uriAuthority(url);
    return authority.substr(0, portColon(authority));
}

std::string blanksAsPercent20(std::string text)
{
    // A text without a blank is returned as it came, with no second string built.
    if (text.find(' ') == std::string::npos)
        return text;
    std::string out;
    // Each blank adds two bytes, so 8 extra bytes cover four blanks before the string must grow.
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string uriPrefix(const UriParts& parts)
{
    std::string out = parts.scheme + "://" + parts.host;
    // A ":" with nothing after it is not written back.
    if (parts.hasPort && !parts.port.empty())
        out += ":" + parts.port;
    return out + parts.path;
}

std::string rebuildUri(const UriParts& parts)
{
    return uriPrefix(parts) + parts.document + parts.query;
}
