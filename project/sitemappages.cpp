/*
 * Picks the sitemap pages out of the grid's lines and prepares them for the sitemap writers: it
 * collects their Url or Title, counts them, percent-encodes a URL and groups the pages by scheme
 * and host. Every function walks the lines as row indices into the table, in display order, and
 * keeps only rows that pass isSitemapPage, so a row without a line is never seen.
 */
#include "project/sitemappages.h"

#include "base/asciitext.h"
#include "crawl/urisplit.h"

#include <algorithm>
#include <map>

std::vector<std::string> collectSitemapRows(const RowTable& rows, GridLines lines, SitemapField field)
{
    std::vector<std::string> out;
    for (const int32_t index : lines) {
        const ResultRow& row = rows[index];
        if (isSitemapPage(row))
            out.push_back(field == SitemapField::Url ? row.url : row.title.str());
    }
    return out;
}

int32_t countSitemapPages(const RowTable& rows, GridLines lines)
{
    int32_t count = 0;
    for (const int32_t index : lines)
        count += isSitemapPage(rows[index]) ? 1 : 0;
    return count;
}

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Where the host ends: brackets before it belong to an IPv6 address, brackets after it are
// data.
std::size_t authorityEnd(std::string_view url)
{
    // Without "://" the host ends at 0, so every bracket counts as lying after the host and is
    // encoded.
    const auto separator = url.find("://");
    if (separator == std::string_view::npos)
        return 0;
    const auto end = findFirstOf<'/', '?', '#'>(url, separator + 3);
    return end == std::string_view::npos ? url.size() : end;
}

} // namespace

std::size_t appendPercentEncodedUrl(std::string& out, std::string_view url)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t before = out.size();
    const std::size_t hostEnd = authorityEnd(url);
    bool fragment = false;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        const auto byte = static_cast<unsigned char>(c);
        // Besides bytes no URL may hold raw, the few that validators refuse: a "%" that starts no
        // escape, brackets outside the host, a second "#".
        const bool encode = byte < 0x20 || byte >= 0x7F
            || (c == '%' && !(i + 2 < url.size() && isHexDigit(url[i + 1]) && isHexDigit(url[i + 2])))
            || ((c == '[' || c == ']') && i >= hostEnd) || (c == '#' && fragment);
        // Set only after encode has been computed, so the first "#" stays raw and only later ones
        // are encoded.
        if (c == '#')
            fragment = true;
        if (encode) {
            out.push_back('%');
            // The high nibble, then the low one, from the upper-case table: byte 0xC3 becomes
            // "%C3".
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
    // Only what this call added is counted, since out may already hold text.
    return out.size() - before;
}

std::string percentEncodeUrl(std::string_view url)
{
    std::string out;
    out.reserve(url.size());
    appendPercentEncodedUrl(out, url);
    return out;
}

std::string urlOrigin(std::string_view url)
{
    const auto separator = url.find("://");
    if (separator == std::string_view::npos)
        return {};
    std::string_view authority = uriAuthority(url);
    if (!authority.empty() && authority.back() == ':')
        authority.remove_suffix(1);
    std::string origin = asciiLower(url.substr(0, separator + 3));
    origin += asciiLower(authority);
    return origin;
}

std::vector<OriginCount> sitemapOrigins(const RowTable& rows, GridLines lines)
{
    // A std::map, so origins come out in byte order of their text before the sort.
    std::map<std::string, int32_t> counts;
    for (const int32_t index : lines) {
        const ResultRow& row = rows[index];
        if (isSitemapPage(row))
            ++counts[urlOrigin(row.url)];
    }
    std::vector<OriginCount> origins;
    for (const auto& [origin, pages] : counts)
        origins.push_back({origin, pages});
    // stable_sort on the count alone keeps origins with equal counts in that byte order.
    std::stable_sort(origins.begin(), origins.end(),
                     [](const OriginCount& a, const OriginCount& b) { return a.pages > b.pages; });
    return origins;
}
