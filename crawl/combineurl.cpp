#include "crawl/combineurl.h"

#include "base/asciitext.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

// Relative links are resolved by hand: it is what a page is mostly made of, it must take well
// under the few microseconds libcurl's URL parser needs, and libcurl would rewrite spaces in a
// query and mishandle references made of only a query or a fragment. Absolute references with
// anything unusual in their authority go through libcurl's URL API, which validates and
// canonicalises them.

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Function objects rather than functions, so that the encoders taking them test each byte
// inline instead of through a pointer.
constexpr auto isPathUnsafe = [](unsigned char c) {
    return c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}';
};

constexpr auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7F; };

bool isAlpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

template <typename Unsafe>
void appendEncoded(std::string& out, std::string_view part, Unsafe unsafe)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Most of a link needs no encoding: safe runs are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (unsafe(c)) {
            out.append(part, run, i - run);
            const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, 3);
            run = i + 1;
        }
    }
    out.append(part, run, std::string_view::npos);
}

// Length of a leading "scheme:" (without the colon); 0 when there is none.
std::size_t schemeLength(std::string_view s)
{
    if (s.empty() || !isAlpha(static_cast<unsigned char>(s[0])))
        return 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == ':')
            return i;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

void popSegment(std::string& out)
{
    const auto slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
}

// Appends `in` to `out` with "." and ".." segments removed (RFC 3986, 5.2.4).
void appendWithoutDots(std::string& out, std::string_view in)
{
    // Every rule below starts at "." or "/.": a path with neither has no dot segment.
    if ((in.empty() || in.front() != '.') && in.find("/.") == std::string_view::npos) {
        out += in;
        return;
    }
    std::string path;
    path.reserve(in.size());
    while (!in.empty()) {
        if (in.substr(0, 3) == "../") {
            in.remove_prefix(3);
        } else if (in.substr(0, 2) == "./") {
            in.remove_prefix(2);
        } else if (in.substr(0, 3) == "/./") {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.substr(0, 4) == "/../") {
            in.remove_prefix(3);
            popSegment(path);
        } else if (in == "/..") {
            in = "/";
            popSegment(path);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            const auto next = in.find('/', 1);
            const std::size_t length = next == std::string_view::npos ? in.size() : next;
            path.append(in.substr(0, length));
            in.remove_prefix(length);
        }
    }
    out += path;
}

struct BaseParts {
    std::string_view scheme;
    std::string_view authority;
    std::string_view path;
    std::string_view query; // with its '?'
};

bool splitBase(std::string_view base, BaseParts& parts)
{
    const std::size_t scheme = schemeLength(base);
    if (scheme == 0 || base.substr(scheme, 3) != "://")
        return false;
    parts.scheme = base.substr(0, scheme);
    std::string_view rest = base.substr(scheme + 3);
    rest = rest.substr(0, rest.find('#'));
    const std::size_t authorityEnd = std::min(findFirstOf<'/', '?'>(rest), rest.size());
    parts.authority = rest.substr(0, authorityEnd);
    rest.remove_prefix(authorityEnd);
    const std::size_t queryStart = std::min(rest.find('?'), rest.size());
    parts.path = rest.substr(0, queryStart);
    parts.query = rest.substr(queryStart);
    return true;
}

// An authority made of a host name or IPv4 address and an optional numeric port.
bool isPlainAuthority(std::string_view authority)
{
    if (authority.empty())
        return false;
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty())
        return false;
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        if (!isAlpha(c) && !isDigit(c) && c != '.' && c != '-')
            return false;
    }
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5)
        return false;
    for (const char ch : port) {
        if (!isDigit(static_cast<unsigned char>(ch)))
            return false;
    }
    return true;
}

// `pre` is "scheme://authority/path", already percent-encoded; `query` and `fragment` follow it.
// Appends the URL to `out`; false when it cannot be made, with `out` left as it was.
bool appendAbsolute(std::string& out, std::string_view pre, std::size_t schemeLen, std::string_view query,
                    std::string_view fragment)
{
    const std::string_view scheme = pre.substr(0, schemeLen);
    std::string_view rest = pre.substr(schemeLen + 3);
    const std::size_t authorityEnd = std::min(rest.find('/'), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    const std::string_view path = rest.substr(authorityEnd);

    if ((equalsNoCase(scheme, "http") || equalsNoCase(scheme, "https")) && isPlainAuthority(authority)) {
        out.reserve(out.size() + pre.size() + query.size() + fragment.size() + 1);
        for (const char ch : scheme)
            out += static_cast<char>(ch | 0x20);
        out += "://";
        out += authority;
        if (path.empty())
            out += '/';
        else
            appendWithoutDots(out, path);
    } else {
        // A fresh handle each time: one that holds a URL resolves anything the library does not
        // take for absolute (a scheme over its length limit, say) against that earlier URL.
        const std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
        if (!handle)
            return false;
        const std::string text(pre);
        char* canonical = nullptr;
        if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK
            || curl_url_get(handle.get(), CURLUPART_URL, &canonical, 0) != CURLUE_OK || !canonical)
            return false;
        // The library decodes a percent-encoded host name, which can bring back bytes the
        // reference had encoded; they are encoded again, as everywhere before the query.
        appendEncoded(out, canonical, isPathUnsafe);
        curl_free(canonical);
    }
    out += query;
    out += fragment;
    return true;
}

// The part itself when nothing in it needs encoding, else its encoded copy in `storage`.
template <typename Unsafe>
std::string_view encodedPart(std::string_view part, Unsafe unsafe, std::string& storage)
{
    if (std::none_of(part.begin(), part.end(), [&](char ch) { return unsafe(static_cast<unsigned char>(ch)); }))
        return part;
    storage.reserve(part.size() + 8);
    appendEncoded(storage, part, unsafe);
    return storage;
}

// The reference as cleanReference describes it, without a copy when there is no tab or line
// break to drop (as in almost every link); `storage` holds the copy otherwise.
std::string_view cleanedReference(std::string_view ref, std::string& storage)
{
    while (!ref.empty() && static_cast<unsigned char>(ref.front()) <= 0x20)
        ref.remove_prefix(1);
    if (findFirstOf<'\t', '\r', '\n'>(ref) != std::string_view::npos) {
        storage.clear();
        storage.reserve(ref.size());
        for (const char ch : ref) {
            if (ch != '\t' && ch != '\r' && ch != '\n')
                storage += ch;
        }
        ref = storage;
    }
    if (findFirstOf<'?', '#'>(ref) == std::string_view::npos) {
        while (!ref.empty() && static_cast<unsigned char>(ref.back()) <= 0x20)
            ref.remove_suffix(1);
    }
    return ref;
}

} // namespace

std::string cleanReference(std::string_view ref)
{
    std::string storage;
    return std::string(cleanedReference(ref, storage));
}

CombineBase combineBaseOf(std::string_view base)
{
    BaseParts parts;
    if (!splitBase(base, parts) || base.find('\0') != std::string_view::npos)
        return {};
    const auto upTo = [base](const char* end) { return base.substr(0, static_cast<std::size_t>(end - base.data())); };
    const std::string_view origin = upTo(parts.authority.data() + parts.authority.size());
    const std::size_t slash = parts.path.rfind('/');
    return {origin, slash == std::string_view::npos ? origin : upTo(parts.path.data() + slash + 1)};
}

std::optional<std::string_view> combineBasePart(const CombineBase& base, std::string_view reference)
{
    if (reference.empty())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(reference.front());
    if (first <= 0x20 || first == '?' || first == '#')
        return std::nullopt;
    // Tabs and line breaks are dropped before the scheme is read, but none can stand in a
    // scheme that is read whole from the raw reference.
    if (schemeLength(reference) != 0)
        return std::string_view();
    if (base.origin.empty())
        return std::nullopt;
    return first == '/' ? base.origin : base.directory;
}

bool appendCombinedUrl(std::string& out, const std::string& base, std::string_view reference)
{
    const std::size_t start = out.size();
    const auto fail = [&out, start] {
        out.resize(start);
        return false;
    };
    std::string cleanStorage;
    const std::string_view ref = cleanedReference(reference, cleanStorage);
    if (ref.empty()) {
        if (base.size() > kMaxCombinedUrlLength)
            return false;
        out += base;
        return true;
    }

    const std::size_t fragmentStart = std::min(ref.find('#'), ref.size());
    const std::size_t queryStart = std::min(ref.find('?'), fragmentStart);
    std::string preStorage;
    std::string queryStorage;
    std::string fragmentStorage;
    const std::string_view pre = encodedPart(ref.substr(0, queryStart), isPathUnsafe, preStorage);
    const std::string_view query
        = encodedPart(ref.substr(queryStart, fragmentStart - queryStart), isControl, queryStorage);
    const std::string_view fragment = encodedPart(ref.substr(fragmentStart), isControl, fragmentStorage);

    const std::size_t schemeLen = schemeLength(pre);
    BaseParts baseParts;
    if (schemeLen != 0) {
        // "mailto:", "javascript:" and "http:x" name no host: nothing to crawl.
        if (pre.substr(schemeLen, 3) != "://" || !appendAbsolute(out, pre, schemeLen, query, fragment))
            return fail();
    } else if (!splitBase(base, baseParts)) {
        return false;
    } else if (pre.starts_with("//")) {
        const std::string absolute = std::string(baseParts.scheme) + ":" + std::string(pre);
        if (!appendAbsolute(out, absolute, baseParts.scheme.size(), query, fragment))
            return fail();
    } else {
        out.reserve(start + base.size() + ref.size() + 8);
        out.append(baseParts.scheme).append("://").append(baseParts.authority);
        if (pre.empty()) {
            out += baseParts.path;
            out += queryStart < fragmentStart ? query : baseParts.query;
        } else if (pre.front() == '/') {
            appendWithoutDots(out, pre);
            out += query;
        } else {
            const auto slash = baseParts.path.rfind('/');
            const std::string_view directory
                = slash == std::string_view::npos ? std::string_view("/") : baseParts.path.substr(0, slash + 1);
            if (pre.front() != '.' && pre.find("/.") == std::string_view::npos
                && directory.find("/.") == std::string_view::npos) {
                out.append(directory).append(pre); // no dot segment to remove
            } else {
                std::string merged(directory);
                merged += pre;
                appendWithoutDots(out, merged);
            }
            out += query;
        }
        out += fragment;
    }
    if (out.size() - start > kMaxCombinedUrlLength)
        return fail();
    return true;
}

std::optional<std::string> combineUrl(const std::string& base, std::string_view reference)
{
    std::string out;
    if (!appendCombinedUrl(out, base, reference))
        return std::nullopt;
    return out;
}
