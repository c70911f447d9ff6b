// Command-line options of tarnwick-crawl, parsed and range-checked.
#pragma once

#include "base/version.h"
#include "settings/sitemaprules.h"

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct CrawlOptions {
    std::string startUrl; // crawl this site ...
    std::string listFile; // ... or check exactly the URLs of this file
    bool stayInPath = false;
    int connections = 20;
    std::string httpVersion = "1.1";
    bool connectionReuse = true; // HTTP/1.1 requests may reuse an idle connection; hops share replies
    std::string userAgent{kNameAndVersion};
    int maxRedirects = 10;
    int timeoutSeconds = 30;
    std::optional<int> maxLength;
    std::vector<std::string> excludes;
    std::optional<std::string> lastmod; // empty optional: tag off
    SitemapRules sitemapRules;          // --lastmod server, --robots, --skip-noindex, --skip-noncanonical
    std::optional<std::string> changefreq;
    std::optional<std::string> priority;
    std::string reportFile, xmlFile, htmlFile, htmlTitlesFile, txtFile, csvFile;
    std::string sitemapBase; // where split sitemap files are served from; empty: the start URL's host
    bool quiet = false;
};

struct ParsedCommandLine {
    enum class Outcome { Run, ExitOk, UsageError };
    Outcome outcome = Outcome::Run;
    CrawlOptions options;
    std::string message; // help or version text for ExitOk, the error for UsageError
};

// `today` is the default last-modified date (yyyy-MM-dd).
ParsedCommandLine parseCrawlCommandLine(const QStringList& arguments, const std::string& today);

// "cannot write FILE: reason" for the first output that could not be written where it is asked
// for (its folder missing or closed to us, the name taken by a folder), checked before a crawl
// that could take hours; nothing when every output looks writable.
std::optional<std::string> unwritableOutput(const CrawlOptions& options);
