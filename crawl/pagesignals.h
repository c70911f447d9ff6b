// What a reply says about its own place in a sitemap: whether it may be indexed (a robots meta
// tag or an X-Robots-Tag header), which URL it names as canonical (a link element or a Link
// header), and when it last changed (Last-Modified). The readers take the texts as the header
// and the tokenizer hand them over; the crawl records what the sitemap rules ask for in the
// request's slot and from there in its row.
#pragma once

#include "crawl/headerlines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Why a page the sitemap would otherwise list is left out, as the row, the grid, the CSV and
// the report show it.
inline constexpr std::string_view kBlockedByRobotsReason = "Blocked by robots.txt";
inline constexpr std::string_view kNoindexByMetaReason = "noindex (robots meta tag)";
inline constexpr std::string_view kNoindexByHeaderReason = "noindex (X-Robots-Tag header)";
// Followed by the canonical URL.
inline constexpr std::string_view kCanonicalElsewherePrefix = "Canonical URL: ";

// What one request has shown so far, for the sitemap rules that are on.
struct PageSignals {
    bool noindexByMeta = false;
    bool noindexByHeader = false;
    std::string canonicalUrl; // a canonical URL other than the page's own; empty when none

    // The reason the row records: noindex before canonical; empty when neither.
    std::string leftOutReason() const;
};

// The comma-separated directives of a robots meta tag: true when one of them is "noindex" or
// "none", in any letter case.
bool robotsDirectivesForbidIndexing(std::string_view directives);

// An X-Robots-Tag value. Directives may follow a crawler's name and a colon
// ("otherbot: noindex"); those apply only when the name is `productToken` (any case), the
// rest to every crawler.
bool xRobotsTagForbidsIndexing(std::string_view value, std::string_view productToken);

// Whether a rel attribute's blank-separated link types include "canonical" (any case).
bool relNamesCanonical(std::string_view rel);

// The target of the first link in a Link header value whose rel names "canonical", as written
// between "<" and ">"; nothing when no link does.
std::optional<std::string> canonicalFromLinkHeader(std::string_view value);

// Whether `canonicalUrl` (absolute) names another URL than `pageUrl`: both are brought to the
// form the crawl resolves links to and compared without their fragments, scheme and host
// ignoring letter case, the rest exactly.
bool namesOtherUrl(const std::string& pageUrl, const std::string& canonicalUrl);

// The calendar date of an HTTP date (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", the RFC 850
// form "Sunday, 06-Nov-94 08:49:37 GMT" or the asctime form "Sun Nov  6 08:49:37 1994") as the
// number yyyymmdd; 0 when the text is none of them or names no real date and time.
int32_t httpDateYmd(std::string_view text);

// The date of the first Last-Modified line that holds an HTTP date, as yyyymmdd; 0 when none
// does. The header as the client holds it (status line first) or as a row stores it (the same
// lines joined with CR LF).
int32_t lastModifiedYmd(const HeaderLines& headerLines);
int32_t lastModifiedYmd(std::string_view headerText);
