// The result grid's column table and the cell texts taken from a row.
//
// Shared by the grid model and by every writer that walks the grid (the CSV export writes
// these very texts), so it depends on nothing but the row record.
#pragma once

#include "crawl/row.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Column positions; Count closes the list so that a new column is added in one place.
enum class GridColumn : int {
    Url,
    PageTitle,
    Type,
    Status,
    Reason,
    RedirectedTo,
    LastModified,
    ChangeFrequency,
    Priority,
    LeftOutOfSitemap,
    Count
};

inline constexpr int kGridColumnCount = static_cast<int>(GridColumn::Count);
// The nine columns every grid and CSV file has. "Left out of sitemap" follows them only when a
// sitemap rule left some line's page out, so that a crawl without the rules looks and exports
// exactly as it always did.
inline constexpr int kCoreColumnCount = static_cast<int>(GridColumn::LeftOutOfSitemap);

// The column's position, for the toolkit's integer sections.
constexpr int columnIndex(GridColumn column)
{
    return static_cast<int>(column);
}

// The captions as one comma-separated list; the columns are built by splitting it.
inline constexpr std::string_view kGridColumnCaptions
    = "URL,Page Title,Type,Status,Reason,Redirected to,Last Modified,Change Frequency,Priority,Left out of sitemap";

// How two rows compare under a column: the rule follows the caption, not the position.
enum class CompareRule { None, Text, Status };

struct GridColumnInfo {
    std::string caption;
    std::string widthSample; // the text whose width, plus 20 pixels, is the starting width
    CompareRule rule = CompareRule::None;
};

// The columns in display order.
std::vector<GridColumnInfo> buildGridColumns();

// Comparison rule for a caption; any caption outside the table compares as equal.
CompareRule compareRuleForCaption(std::string_view caption);

// Starting width of a column given the pixel width of its sample text.
inline int initialColumnWidth(int sampleWidth)
{
    return sampleWidth + 20;
}

// The 8-bit text of a cell: the row field shown in that column, "Status" in decimal; a
// column outside the table yields the empty text.
std::string cellText(const ResultRow& row, int column);

// The field a text column shows, for comparing without copying; empty for "Status" and
// for columns outside the table.
std::string_view cellField(const ResultRow& row, int column);

// Ordinal comparison folding only the ASCII letters a-z to upper case: negative, zero or
// positive; a text sorts before any longer text it begins.
int compareFoldedAscii(std::string_view a, std::string_view b);
