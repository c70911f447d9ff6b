// Feeds a start URL and found links to the path a link takes into the queue: resolved and
// filtered like a link on a page (or like a redirect target), then offered to the scope check.
//
// Input: a flags byte, a length-limit byte, then lines: the start URL, one exclusion, then one
// link per line; a link line beginning with "!" is a URL the crawl has already seen.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "base/asciitext.h"
#include "base/textlines.h"
#include "crawl/crawldata.h"
#include "crawl/linkscope.h"
#include "crawl/pagereader.h"
#include "crawl/urisplit.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

struct CurlUrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string withoutFirstWww(std::string_view host)
{
    std::string out(host);
    if (const auto www = out.find("www."); www != std::string::npos)
        out.erase(www, 4);
    return out;
}

// The host the HTTP library would contact for the URL; nothing when it refuses the URL.
std::optional<std::string> fetchedHost(const std::string& url)
{
    // A fresh handle: one that holds a URL would resolve a text it does not take for absolute
    // against it.
    const std::unique_ptr<CURLU, CurlUrlDeleter> handle(curl_url());
    char* host = nullptr;
    if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK
        || curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr)
        return std::nullopt;
    std::string out(host);
    curl_free(host);
    return out;
}

void offer(CrawlData& data, bool stayInPath, const std::string& candidate)
{
    const std::string url = blanksAsPercent20(candidate);
    const bool wasSeen = data.seen.contains(url);
    const bool wasQueued = data.queue.contains(url);
    const std::size_t before = data.queue.size();
    const bool admitted = admitUrl(data, stayInPath, candidate);
    if (!admitted) {
        FUZZ_CHECK(data.queue.size() == before);
        return;
    }
    FUZZ_CHECK(!wasSeen && !wasQueued);
    FUZZ_CHECK(data.queue.size() == before + 1 && data.queue.contains(url));
    FUZZ_CHECK(url.find(' ') == std::string::npos);
    const std::string_view host = uriHost(url);
    FUZZ_CHECK(!host.empty() && withoutFirstWww(host) == withoutFirstWww(data.startHost));
    if (stayInPath)
        FUZZ_CHECK(url.starts_with(data.startPrefix));
    // The host the scope check saw is the one a request would go to. (A NUL, which no link
    // or header brings in, would end the text the HTTP library is handed. The library decodes a
    // percent-encoded host and writes a numeric one as four decimals, alike for equal texts.)
    const bool mayBeNumeric = host.find_first_not_of("0123456789abcdefABCDEFxX.") == std::string_view::npos;
    if (url.find('\0') != std::string::npos || host.find('%') != std::string_view::npos || mayBeNumeric)
        return;
    if (const std::optional<std::string> fetched = fetchedHost(url))
        FUZZ_CHECK_ON(equalsNoCase(*fetched, host), url + " fetched from " + *fetched);
    FUZZ_CHECK(!admitUrl(data, stayInPath, candidate));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    const std::vector<std::string_view> lines = splitLines(fuzzText(data + 2, size - 2));
    if (lines.size() < 2)
        return 0;

    const bool stayInPath = (flags & 1) != 0;
    ProjectSettings settings;
    settings.maxLengthOn = (flags & 2) != 0;
    settings.maxLength = ProjectSettings::kMinMaxLength + data[1] * 4;
    settings.exclusionsOn = (flags & 4) != 0;
    settings.exclusions = {std::string(lines[1])};
    const bool asRedirect = (flags & 8) != 0;

    CrawlData crawl;
    const std::string start = blanksAsPercent20(std::string(lines[0]));
    const UriParts parts = splitUri(start);
    crawl.startHost = parts.host;
    crawl.startPrefix = uriPrefix(parts);

    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.starts_with('!')) {
            line.remove_prefix(1);
            crawl.seen.add(blanksAsPercent20(std::string(line)));
            continue;
        }
        const std::string link(line);
        const std::optional<std::string> url
            = asRedirect ? resolveLocation(start, link) : filterLink(start, link, settings);
        if (!url)
            continue;
        if (!asRedirect) {
            FUZZ_CHECK(url->find('#') == std::string::npos);
            if (settings.maxLengthOn)
                FUZZ_CHECK(url->size() <= static_cast<std::size_t>(settings.maxLength));
            if (settings.exclusionsOn && !lines[1].empty())
                FUZZ_CHECK(!containsNoCase(*url, lines[1]));
        }
        offer(crawl, stayInPath, *url);
    }
    return 0;
}
