// The sitemap rules: four switches, all off by default, that make a sitemap list only what the
// site asks to be indexed and date it as the server does. With every rule off the crawl, its
// requests and every file it writes are exactly what they were before the rules existed.
//
// They are settings of the project (the "Sitemap rules" group of the settings dialog; the
// server date also in the "Set URL tags" panel), read live by the crawl, and kept in the
// preferences file, never in the three original settings files.
#pragma once

#include <string_view>

class Preferences;

struct SitemapRules {
    bool lastModifiedFromServer = false; // the Last Modified tag is the reply's Last-Modified date
    bool obeyRobots = false;             // robots.txt is read first and what it disallows not requested
    bool skipNoindex = false;            // pages marked noindex are no sitemap pages
    bool skipNoncanonical = false;       // pages naming another canonical URL are no sitemap pages

    bool anyOn() const { return lastModifiedFromServer || obeyRobots || skipNoindex || skipNoncanonical; }
    // The rules that need the page's tags read (meta robots, link rel=canonical).
    bool readsPageTags() const { return skipNoindex || skipNoncanonical; }
    bool operator==(const SitemapRules&) const = default;
};

// Their keys in the preferences file.
inline constexpr std::string_view kLastModifiedFromServerKey = "sitemap.lastmod-from-server";
inline constexpr std::string_view kObeyRobotsKey = "sitemap.robots";
inline constexpr std::string_view kSkipNoindexKey = "sitemap.skip-noindex";
inline constexpr std::string_view kSkipNoncanonicalKey = "sitemap.skip-noncanonical";

SitemapRules readSitemapRules(const Preferences& preferences);
// A rule that is on is stored as "-1"; one that is off leaves no entry, so that preferences
// written with every rule off are the bytes they were before.
void writeSitemapRules(const SitemapRules& rules, Preferences& preferences);
