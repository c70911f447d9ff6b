#include "project/sitemappages.h"

#include "base/asciitext.h"

#include "view/gridcolumns.h"

bool isSitemapPage(const ResultRow& row)
{
    return row.status == 200 && containsNoCase(row.contentType, "text");
}

std::vector<std::string> collectSitemapRows(const RowTable& rows, GridLines lines, SitemapField field)
{
    std::vector<std::string> out;
    for (const int32_t index : lines) {
        const ResultRow& row = rows[index];
        if (isSitemapPage(row))
            out.push_back(field == SitemapField::Url ? row.url : row.title);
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
