// The scope rules of a crawl: which discovered URLs may enter the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct CrawlData;

// Where the page reader and the HTTP exchange hand the URLs they find (links, redirect targets,
// canonical URLs): the controller's one door into the queue.
using DiscoveredUrlSink = std::function<void(std::string url)>;

// What a scan counts as its site: the start URL's host and prefix ("scheme://host[:port]/dir/"),
// and whether URLs must begin with that prefix.
struct LinkScope {
    std::string_view startHost;
    std::string_view startPrefix;
    bool stayInPath = false;
};

// The URL as the queue takes it, blanks made "%20", when it lies in the scope: its host equals
// the start host once the first "www." is removed from each (exact case) and is the host a
// request would go to (the URL begins with its scheme and "://" and has no backslash before its
// path); with `stayInPath` it begins with the start prefix. nullopt otherwise.
std::optional<std::string> urlInScope(const LinkScope& scope, std::string url);
// The same for a URL without blanks, read where it stands.
bool liesInScope(const LinkScope& scope, std::string_view url);
// Queues the URL unless it was seen or queued already (ignoring case); true when queued.
bool queueIfNew(CrawlData& data, const std::string& url);
// The same with the URL's hash in the seen set (UrlSet::hashOf), where the caller has it.
bool queueIfNew(CrawlData& data, std::string_view url, std::uint64_t hash);
// Offers one absolute URL to the queue: urlInScope with the scan's start host and prefix, then
// queueIfNew. True when the URL was queued.
bool admitUrl(CrawlData& data, bool stayInPath, std::string url);

// The absolute target of a "location:" header value on a request for `requestUrl`: a value
// with "://" as it stands, anything else resolved against the request's URL like a browser
// does. Empty when it cannot be resolved.
std::optional<std::string> resolveLocation(const std::string& requestUrl, const std::string& value);
