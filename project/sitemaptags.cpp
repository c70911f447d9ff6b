/*
 * Formats tag dates and writes the lastmod, changefreq and priority tags onto rows, either as each
 * row is appended (stampRowTags) or afterwards across the grid's lines (applyTagToRows). Both give
 * an unticked tag the empty text. A server date is kept on the row as a yyyymmdd number in
 * serverLastModified, where 0 means none.
 */
#include "project/sitemaptags.h"

#include "crawl/pagesignals.h"

#include <cstdio>

TagSettings TagSettings::defaults(int year, int month, int day)
{
    TagSettings tags;
    tags.lastModified = formatTagDate(year, month, day);
    return tags;
}

std::string formatTagDate(int year, int month, int day)
{
    char text[32];
    // The widths are minimums, so values out of range print wider rather than being cut: year
    // 12345 gives "12345-...".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::string formatTagDate(int32_t ymd)
{
    // 20240305 / 10000 is 2024, 20240305 / 100 % 100 is 3, and 20240305 % 100 is 5.
    return formatTagDate(ymd / 10000, ymd / 100 % 100, ymd % 100);
}

void stampRowTags(const TagSettings& tags, ResultRow& row)
{
    if (!tags.lastModifiedOn)
        row.lastModified.clear();
    else if (row.serverLastModified != 0)
        row.lastModified = formatTagDate(row.serverLastModified);
    else
        row.lastModified = tags.lastModified;
    row.changeFrequency = tags.changeFrequencyOn ? tags.changeFrequency : std::string();
    row.priority = tags.priorityOn ? tags.priority : std::string();
}

int32_t applyTagToRows(std::string_view tagName, std::string_view value, const TagSettings& tags, RowTable& rows,
                       GridLines lines, std::span<const uint8_t> selected, bool& projectModified,
                       bool lastModifiedFromServer)
{
    if (rows.rowCount() > 0)
        projectModified = true;

    // A pointer to member picks the one field the loop writes; an unknown name returns 0 without
    // touching any row, after projectModified has been set.
    CompactText ResultRow::*field = nullptr;
    bool on = false;
    if (tagName == kTagLastMod) {
        field = &ResultRow::lastModified;
        on = tags.lastModifiedOn;
    } else if (tagName == kTagChangeFreq) {
        field = &ResultRow::changeFrequency;
        on = tags.changeFrequencyOn;
    } else if (tagName == kTagPriority) {
        field = &ResultRow::priority;
        on = tags.priorityOn;
    } else {
        return 0;
    }

    // An unticked tag writes the empty text, clearing the tag on every eligible row.
    const std::string text = on ? std::string(value) : std::string();
    const bool serverDates = on && lastModifiedFromServer && field == &ResultRow::lastModified;
    int32_t written = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines past the end of selected count as unselected.
        const bool isSelected = i < selected.size() && selected[i] != 0;
        if (tags.selectedRowsOnly && !isSelected)
            continue;
        ResultRow& row = rows[lines[i]];
        // The server date is read from the received header only once and kept on the row; when
        // that gives 0 the row gets value instead.
        if (serverDates && row.serverLastModified == 0)
            row.serverLastModified = lastModifiedYmd(row.receivedHeader);
        if (serverDates && row.serverLastModified != 0)
            row.*field = formatTagDate(row.serverLastModified);
        else
            row.*field = text;
        ++written;
    }
    return written;
}
