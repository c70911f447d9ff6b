// One result row: what a completed request left behind.
#pragma once

#include "base/compacttext.h"

#include <cstdint>
#include <string>

// Field names are the program's own vocabulary; every other part reads them by these names.
struct ResultRow {
    std::string url;             // the URL that was requested
    CompactText title;           // page title (see the title handler), empty when none
    CompactText receivedHeader;  // raw response header, lines joined with CR LF
    CompactText reason;          // reason phrase or one of the fixed texts
    CompactText contentType;     // lower-cased Content-Type value
    CompactText redirectedTo;    // absolute redirect target or "Original URL"
    CompactText redirects = "0"; // redirect count, optionally followed by a blank and " Loop"
    CompactText lastModified;    // sitemap tags
    CompactText changeFrequency;
    CompactText priority;
    // Why a page the sitemap would otherwise list is left out by a sitemap rule (robots.txt,
    // noindex, a canonical URL elsewhere); empty when no rule left it out.
    CompactText leftOutReason;
    int32_t status = 0;  // HTTP status; 999 file transfer; 0 nothing received
    int32_t chainId = 0; // redirect chain of the row; 0 in rows loaded from a report
    // The reply's Last-Modified date as yyyymmdd, kept while the Last Modified tag is taken
    // from the server; 0 otherwise.
    int32_t serverLastModified = 0;

    void reset() { *this = ResultRow{}; }
};
