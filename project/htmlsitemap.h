// The HTML sitemap page (URL or title as link text) and the plain URL list.
#pragma once

#include "project/sitemappages.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kFooterAddress = "https://tarnwick.example/";

// Link text and href: <, > and " as &lt;, &gt; and &quot; so that no stored text can break
// the markup; & stays as it is.
std::string escapeHtmlLinkText(std::string_view text);

// One link line: <a href="url">caption</a><br>
std::string buildLinkLine(std::string_view url, std::string_view caption);

// The whole page. date is today's date in the user's short format, supplied by the caller.
std::string buildHtmlSitemap(const RowTable& rows, GridLines lines, bool titleInLink, std::string_view date);

// builds the page and replaces fileName with it; throws FileError.
void writeHtmlSitemap(const std::string& fileName, const RowTable& rows, GridLines lines, bool titleInLink,
                      std::string_view date);

// The URLs of the sitemap pages, each followed by CR LF (no rows: no bytes at all).
std::string buildUrlList(const RowTable& rows, GridLines lines);

// Writes the URL list to fileName; throws FileError.
void writeUrlList(const std::string& fileName, const RowTable& rows, GridLines lines);
