// The one test of whether a row is a sitemap page. Every export (XML, HTML, text list) and the
// status bar's "Pages in sitemap:" count ask it, so that they can never disagree.
#pragma once

#include "base/asciitext.h"
#include "crawl/row.h"

// A content type that holds "text" in any letter case: the replies whose bodies are read.
inline bool isTextContentType(std::string_view contentType)
{
    return containsNoCase(contentType, "text");
}

// A sitemap page: status exactly 200, a text content type, and left out by no sitemap rule.
inline bool isSitemapPage(const ResultRow& row)
{
    return row.status == 200 && row.leftOutReason.empty() && isTextContentType(row.contentType);
}
