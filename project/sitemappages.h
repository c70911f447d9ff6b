// Which rows the sitemap writers take, and how they receive the grid's lines.
//
// Every writer reads the rows through the grid's lines in display order, passed as the row
// index of each line top to bottom (GridModel::displayRows()), so the writers need no widget
// and the headless command can pass a plain list.
#pragma once

#include "crawl/rowtable.h"
#include "crawl/sitemappage.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using GridLines = std::span<const int32_t>;

enum class SitemapField { Url, Title };

// The Url (or Title) of every line whose row is a sitemap page, in display order.
std::vector<std::string> collectSitemapRows(const RowTable& rows, GridLines lines, SitemapField field);

// The number of sitemap pages among the lines.
int32_t countSitemapPages(const RowTable& rows, GridLines lines);

// A URL as the sitemap protocol wants it: bytes from 0x80 up and control characters written
// as %XX with upper-case hex, as are the few characters that make a URL invalid where they
// stand (a "%" that starts no %XX, "[" and "]" after the host, a second "#"); everything else,
// existing %XX included, as it stands.
std::string percentEncodeUrl(std::string_view url);
// Appends the same to out; returns the number of bytes appended.
std::size_t appendPercentEncodedUrl(std::string& out, std::string_view url);

// Scheme and host (with the port when one is given) of a URL, letter case folded:
// "http://www.example.org:8080". Empty for a text without "://".
std::string urlOrigin(std::string_view url);

struct OriginCount {
    std::string origin;
    int32_t pages = 0;
};
// How many sitemap pages lie on each scheme and host, most pages first. The protocol wants one.
std::vector<OriginCount> sitemapOrigins(const RowTable& rows, GridLines lines);
