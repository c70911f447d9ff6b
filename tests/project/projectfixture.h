// Small row tables and scratch folders for the project-file tests.
#pragma once

#include "base/atomicfile.h"
#include "base/readfile.h"
#include "base/textlines.h"
#include "crawl/rowtable.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Holds the nine report fields of one row. The constructor defaults give a 200 text/html page with
// reason OK, an empty title and empty tags, so a test names only what differs.
struct TestRow {
    TestRow(std::string u, int32_t s = 200, std::string t = "text/html", std::string ti = {})
        : url(std::move(u))
        , status(s)
        , type(std::move(t))
        , title(std::move(ti))
    {}
    std::string url;
    int32_t status;
    std::string type;
    std::string title;
    std::string lastMod, changeFreq, priority;
    std::string reason = "OK";
    std::string redirectedTo;

    // Sets the three sitemap tags at once and returns the row itself, so the call chains onto a
    // constructor inside a brace list.
    TestRow& tags(std::string l, std::string c, std::string p)
    {
        lastMod = std::move(l);
        changeFreq = std::move(c);
        priority = std::move(p);
        return *this;
    }
};

// A row table filled from testRows, with one line per row in table order.
class RowsFixture : public ::testing::Test {
protected:
    void fill(const std::vector<TestRow>& testRows)
    {
        // Both the table and the line list are emptied, so a test may call fill more than once and
        // each call starts from a blank grid.
        rows.reset();
        lines.clear();
        for (const TestRow& testRow : testRows) {
            ResultRow& row = rows.beginAppend();
            row.url = testRow.url;
            row.status = testRow.status;
            row.contentType = testRow.type;
            row.title = testRow.title;
            row.reason = testRow.reason;
            row.redirectedTo = testRow.redirectedTo;
            row.lastModified = testRow.lastMod;
            row.changeFrequency = testRow.changeFreq;
            row.priority = testRow.priority;
            // Each committed row's index is kept as one display line. A test may reorder lines
            // afterwards to stand for a sorted grid.
            lines.push_back(rows.commitAppend());
        }
    }

    RowTable rows;
    std::vector<int32_t> lines;
};

inline std::string readBytes(const std::string& path)
{
    return readWholeFile(path);
}
