// The XML sitemap (sitemaps.org 0.9) of the sitemap pages among the grid's lines.
//
// Up to the protocol's limits one file holds them all, in the fixed template. A larger site is
// written as numbered files beside the chosen one (NAME-1.xml, NAME-2.xml, ...) and the chosen
// file becomes a sitemap index naming them by absolute URL. A name ending in ".gz" writes every
// file gzip-compressed; the limits count the uncompressed bytes.
#pragma once

#include "project/sitemappages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The protocol's limits for one sitemap file; tests lower them.
struct SitemapLimits {
    std::size_t maxUrls = 50000;
    std::size_t maxBytes = 52428800;
};

// The longest location the protocol's schema accepts, counted after percent-encoding.
inline constexpr std::size_t kMaxSitemapLocation = 2048;

// The location as written between <loc> and </loc>: percent-encoded, then &, ', ", > and <
// escaped (so an "&amp;" in a URL comes out as "&amp;amp;").
std::string escapeSitemapUrl(std::string_view url);

// The whole file's bytes when everything fits one file: the fixed template with one url element
// per sitemap page whose location the protocol accepts.
std::string buildXmlSitemap(const RowTable& rows, GridLines lines);

// How an export of these lines comes out, known before anything is written.
struct XmlSitemapPlan {
    int32_t pages = 0;   // url entries
    int32_t tooLong = 0; // sitemap pages left out: their location is over kMaxSitemapLocation
    int32_t files = 1;   // sitemap files; more than one are named by an index
    bool needsIndex() const { return files > 1; }
};
XmlSitemapPlan planXmlSitemap(const RowTable& rows, GridLines lines, const SitemapLimits& limits = {});

struct XmlSitemapTarget {
    std::string fileName; // the chosen NAME.xml or NAME.xml.gz
    std::string baseUrl;  // where the numbered files will be served from (sitemapBaseUrl)
    std::string today;    // YYYY-MM-DD: the index's lastmod of every file it names
    SitemapLimits limits;
};

// Writes the sitemap as planned and returns the names of the files written, the chosen one
// last. The numbered files are complete before the index that names them replaces the chosen
// file. Throws FileError.
std::vector<std::string> writeXmlSitemap(const XmlSitemapTarget& target, const RowTable& rows, GridLines lines);

// The numbered file `number` beside `fileName`: "site.xml" -> "site-2.xml",
// "site.xml.gz" -> "site-2.xml.gz", "site" -> "site-2".
std::string numberedSitemapName(std::string_view fileName, int number);

// The base URL as the index uses it, ending in "/"; nothing when the text is not an absolute
// http or https URL with a host (or carries a query or fragment).
std::optional<std::string> sitemapBaseUrl(std::string_view text);
// The default base: the start URL's scheme, host and port with the path "/"; empty when the
// start URL is not an http or https URL.
std::string defaultSitemapBase(std::string_view startUrl);
// The default base of a scan: that of its start URL, else (a list scan) that of its first
// sitemap page.
std::string sitemapBaseFor(std::string_view startUrl, const RowTable& rows, GridLines lines);

// What an export must tell the user, one sentence each: pages on more than one scheme and host
// (the protocol wants one), pages left out for the length of their URL.
std::vector<std::string> xmlSitemapWarnings(const XmlSitemapPlan& plan, const std::vector<OriginCount>& origins);
