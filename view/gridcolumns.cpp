/*
 * Builds the grid's column table by splitting the comma-separated caption list and pairing each
 * caption with a width sample and a compare rule chosen by caption. It also reads a row's cell
 * texts by column position, and compareFoldedAscii orders text cells for sorting.
 */
#include "view/gridcolumns.h"

#include "base/asciitext.h"

#include <algorithm>

namespace {

// Width samples: URL-like texts of 75 and 62 characters for the two URL columns.
constexpr std::array<std::string_view, kGridColumnCount> kWidthSamples{
    "https://www.example-site.com/category/subcategory/page-name-here.html?id=42",
    "Title of the web page malo duze da bude",
    "text-html-audio",
    "Status",
    "bad request reason",
    "https://www.example-site.com/redirected/target-page.html?ref=9",
    "Last Modified",
    "Change Frequency",
    "Priority",
    "noindex (X-Robots-Tag header)",
};

} // namespace

std::vector<GridColumnInfo> buildGridColumns()
{
    std::vector<GridColumnInfo> columns;
    columns.reserve(kGridColumnCount);
    std::string_view rest = kGridColumnCaptions;
    for (size_t i = 0; i < kWidthSamples.size(); ++i) {
        // Each pass takes the caption up to the next comma, e.g. "URL" first, leaving "Page
        // Title,Type,..."; for the last caption find gives npos, substr(0, npos) takes all that
        // remains and rest becomes empty.
        const size_t comma = rest.find(',');
        const std::string_view caption = rest.substr(0, comma);
        // The rule comes from the caption, so a caption absent from compareRuleForCaption's table
        // sorts as None.
        columns.push_back({std::string(caption), std::string(kWidthSamples[i]), compareRuleForCaption(caption)});
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return columns;
}

CompareRule compareRuleForCaption(std::string_view caption)
{
    // Status is numeric, so it gets its own rule rather than the text comparison.
    if (caption == "Status")
        return CompareRule::Status;
    static constexpr std::array<std::string_view, 9> kTextCaptions{
        "URL",      "Page Title",         "Type", "Reason", "Redirected to", "Last Modified", "Change Frequency",
        "Priority", "Left out of sitemap"};
    for (std::string_view text : kTextCaptions) {
        if (caption == text)
            return CompareRule::Text;
    }
    return CompareRule::None;
}

std::string_view cellField(const ResultRow& row, int column)
{
    // Status has no text field (cellText formats its number instead), so it and Count fall through
    // to the empty view.
    switch (static_cast<GridColumn>(column)) {
    case GridColumn::Url: return row.url;
    case GridColumn::PageTitle: return row.title;
    case GridColumn::Type: return row.contentType;
    case GridColumn::Reason: return row.reason;
    case GridColumn::RedirectedTo: return row.redirectedTo;
    case GridColumn::LastModified: return row.lastModified;
    case GridColumn::ChangeFrequency: return row.changeFrequency;
    case GridColumn::Priority: return row.priority;
    case GridColumn::LeftOutOfSitemap: return row.leftOutReason;
    case GridColumn::Status:
    case GridColumn::Count: break;
    }
    return {};
}

std::string cellText(const ResultRow& row, int column)
{
    if (column == static_cast<int>(GridColumn::Status))
        return std::to_string(row.status);
    return std::string(cellField(row, column));
}

int compareFoldedAscii(std::string_view a, std::string_view b)
{
    // Bytes are folded and then compared as unsigned, so bytes above 127 sort after ASCII; "ab"
    // against "ABC" ties on two bytes and returns -1 on length.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(foldUpper(a[i]));
        const int cb = static_cast<unsigned char>(foldUpper(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
