// Feeds a base URL (the input up to its first line feed) and a reference (the rest) to the link
// resolver, and all three texts to the URI splitter, checking what both promise for any input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crawl/combineurl.h"
#include "crawl/urisplit.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of a leading "scheme:" when "://" follows it, else 0.
std::size_t schemeLengthBeforeSlashes(std::string_view url)
{
    if (url.empty() || !isAlpha(url[0]))
        return 0;
    for (std::size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':')
            return url.substr(i, 3) == "://" ? i : 0;
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

bool hasControl(std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool isPathUnsafe(char ch)
{
    const auto c = static_cast<unsigned char>(ch);
    return c <= 0x20 || c >= 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '`' || ch == '{' || ch == '}';
}

// The part of a "scheme://" URL after its authority, up to "?" or "#".
std::string_view pathOf(std::string_view url)
{
    std::string_view rest = url.substr(url.find("://") + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    return slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
}

bool hasDotSegment(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        start = end + 1;
    }
    return false;
}

void checkSplit(const std::string& url)
{
    const UriParts parts = splitUri(url);
    FUZZ_CHECK(uriHost(url) == parts.host);
    FUZZ_CHECK(uriAuthority(url) == parts.host + (parts.hasPort ? ":" + parts.port : std::string()));
    std::string slashed = url;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::size_t separator = slashed.find("://");
    if (separator == std::string::npos) {
        FUZZ_CHECK(parts.scheme.empty() && parts.host.empty());
        return;
    }
    FUZZ_CHECK(parts.path.front() == '/' && parts.path.back() == '/');
    // Where a "/" ends the authority and no user name is given, the parts put together again
    // are the URL itself.
    const std::string_view afterScheme = std::string_view(slashed).substr(separator + 3);
    const std::size_t authorityEnd = afterScheme.find_first_of("/?#");
    if (authorityEnd == std::string_view::npos || afterScheme[authorityEnd] != '/'
        || afterScheme.substr(0, authorityEnd).find('@') != std::string_view::npos)
        return;
    std::string joined = parts.scheme + "://" + parts.host;
    if (parts.hasPort)
        joined += ":" + parts.port;
    joined += parts.path + parts.document + parts.query;
    if (slashed.find('#', separator) != std::string::npos)
        joined += "#" + parts.fragment;
    FUZZ_CHECK(joined == slashed);
}

void checkCombined(const std::string& base, const std::string& reference, const std::string& result)
{
    FUZZ_CHECK(result.size() <= kMaxCombinedUrlLength);
    const std::string ref = cleanReference(reference);
    if (ref.empty()) {
        FUZZ_CHECK(result == base);
        return;
    }
    FUZZ_CHECK(schemeLengthBeforeSlashes(result) != 0);
    if (!hasControl(base))
        FUZZ_CHECK(!hasControl(result));

    const std::string_view pre = std::string_view(ref).substr(0, ref.find_first_of("?#"));
    const std::size_t refScheme = schemeLengthBeforeSlashes(pre);
    if (!pre.empty())
        FUZZ_CHECK(!hasDotSegment(pathOf(result)));
    if (refScheme != 0) {
        for (const char c : std::string_view(result).substr(0, schemeLengthBeforeSlashes(result)))
            FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        // The canonical form of an absolute URL is its own canonical form. (The HTTP library
        // decodes a percent-encoded host name first and reads it as a number only the next
        // time: "h://%30" becomes "h://0/", then "h://0.0.0.0/".)
        const std::string_view authority = pre.substr(refScheme + 3, pre.find_first_of("/\\", refScheme + 3));
        if (authority.find('%') == std::string_view::npos)
            FUZZ_CHECK_ON(combineUrl(base, result) == result, result);
    }
    if (refScheme == 0 && !pre.starts_with("//") && base.find('\\') == std::string::npos)
        FUZZ_CHECK(uriHost(result) == uriHost(base));
    bool baseSafe = true;
    for (const char c : base)
        baseSafe = baseSafe && !isPathUnsafe(c);
    if (baseSafe) {
        const std::string_view beforeQuery = std::string_view(result).substr(0, result.find_first_of("?#"));
        for (const char c : beforeQuery)
            FUZZ_CHECK_ON(!isPathUnsafe(c), result);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzzText(data, size);
    const std::size_t lineEnd = text.find('\n');
    const std::string base(text.substr(0, lineEnd));
    const std::string reference(lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1));

    checkSplit(base);
    checkSplit(reference);
    const std::optional<std::string> result = combineUrl(base, reference);
    if (!result)
        return 0;
    checkSplit(*result);
    checkCombined(base, reference, *result);
    return 0;
}
