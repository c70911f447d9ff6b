#include "crawl/linkscope.h"

#include "base/asciitext.h"
#include "crawl/combineurl.h"
#include "crawl/crawldata.h"
#include "crawl/urisplit.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// The host as two pieces around its first "www.", which is left out.
std::pair<std::string_view, std::string_view> splitFirstWww(std::string_view host)
{
    const auto www = host.find("www.");
    if (www == std::string_view::npos)
        return {host, {}};
    return {host.substr(0, www), host.substr(www + 4)};
}

// Whether the two hosts are equal (exact case) once the first "www." is removed from each;
// every link is checked, so nothing is copied.
bool sameHostBesidesFirstWww(std::string_view a, std::string_view b)
{
    const auto [aHead, aTail] = splitFirstWww(a);
    const auto [bHead, bTail] = splitFirstWww(b);
    if (aHead.size() + aTail.size() != bHead.size() + bTail.size())
        return false;
    const auto at = [](std::string_view head, std::string_view tail, std::size_t i) {
        return i < head.size() ? head[i] : tail[i - head.size()];
    };
    for (std::size_t i = 0; i < aHead.size() + aTail.size(); ++i) {
        if (at(aHead, aTail, i) != at(bHead, bTail, i))
            return false;
    }
    return true;
}

// The scope check reads the host the program's own way (uriHost: after the first ":" with two
// slashes or backslashes behind it, up to "/", "?", "#" or a backslash); the HTTP library reads
// it after the scheme's own "://" and up to "/", "?" or "#". Where the two could differ, as in
// "http:/other://site/" or "http://site\@other/", a link or a redirect target would pass as
// "site" and be fetched from "other"; such a URL is off the site. It must begin with a scheme
// and "://" and have no backslash before its path.
bool hostReadsAlike(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || url.substr(colon, 3) != "://")
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    const std::size_t end = std::min(findFirstOf<'/', '?', '#'>(url, colon + 3), url.size());
    return url.substr(0, end).find('\\') == std::string_view::npos;
}

} // namespace

std::optional<std::string> urlInScope(const LinkScope& scope, std::string url)
{
    url = blanksAsPercent20(std::move(url));
    if (!liesInScope(scope, url))
        return std::nullopt;
    return url;
}

bool liesInScope(const LinkScope& scope, std::string_view url)
{
    const std::string_view host = uriHost(url);
    // A URL without a host ("mailto:", "javascript:") is never on the site, even in a list scan
    // where the start host is empty too.
    if (host.empty() || !sameHostBesidesFirstWww(host, scope.startHost) || !hostReadsAlike(url))
        return false;
    return !scope.stayInPath || url.starts_with(scope.startPrefix);
}

bool queueIfNew(CrawlData& data, const std::string& url)
{
    return queueIfNew(data, url, UrlSet::hashOf(url));
}

bool queueIfNew(CrawlData& data, std::string_view url, std::uint64_t hash)
{
    // Most links of a page lead where earlier pages led: the seen set's hash turns them away
    // before the queue's ordered search. The queue still refuses what it holds from before the
    // scan began.
    if (!data.seen.add(url, hash))
        return false;
    return data.queue.add(std::string(url), true);
}

bool admitUrl(CrawlData& data, bool stayInPath, std::string url)
{
    const LinkScope scope{data.startHost, data.startPrefix, stayInPath};
    const std::optional<std::string> inScope = urlInScope(scope, std::move(url));
    return inScope && queueIfNew(data, *inScope);
}

std::optional<std::string> resolveLocation(const std::string& requestUrl, const std::string& value)
{
    if (value.find("://") != std::string::npos)
        return value;
    // A relative target belongs to the request's own URL, port and directory included.
    std::optional<std::string> combined = combineUrl(requestUrl, value);
    if (!combined || combined->empty())
        return std::nullopt;
    return combined;
}
