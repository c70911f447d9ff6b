#include "crawl/rowtable.h"

#include <gtest/gtest.h>

TEST(RowTable, GrowsByOneBlockAndKeepsRows)
{
    RowTable rows;
    ASSERT_EQ(rows.capacity(), 100000);
    for (int i = 0; i < 100000; ++i) {
        rows.beginAppend().url = "u" + std::to_string(i);
        rows.commitAppend();
    }
    const ResultRow* first = &rows[0];
    ResultRow& next = rows.beginAppend();
    EXPECT_EQ(rows.capacity(), 200000);
    next.url = "new";
    EXPECT_EQ(rows.commitAppend(), 100000);
    EXPECT_EQ(&rows[0], first) << "growing must not move rows";
    EXPECT_EQ(rows[99999].url, "u99999");
    EXPECT_EQ(rows[100000].url, "new");
}

TEST(RowTable, ResetEmptiesRowsAndChains)
{
    RowTable rows;
    ResultRow& r = rows.beginAppend();
    r.url = "x";
    r.chainId = 3;
    r.redirects = "2  Loop";
    rows.commitAppend();
    EXPECT_EQ(rows.chainHead(3), 0);
    EXPECT_EQ(rows.chainCount(3), 2);
    rows.reset();
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(rows.chainHead(3), -1);
    EXPECT_EQ(rows.chainCount(3), 0);
    EXPECT_EQ(rows[0].url, "");
    EXPECT_EQ(rows[0].redirects, "0");
}

TEST(RowTable, ChainHeadIsLowestIndex)
{
    RowTable rows;
    for (int chain : {5, 7, 5, 5, 8, 8}) {
        rows.beginAppend().chainId = chain;
        rows.commitAppend();
    }
    EXPECT_EQ(rows.chainHead(5), 0);
    EXPECT_EQ(rows.chainHead(7), 1);
    const std::span<const int32_t> chain = rows.chainRows(5);
    EXPECT_EQ(std::vector<int32_t>(chain.begin(), chain.end()), (std::vector<int32_t>{0, 2, 3}));
    const std::span<const int32_t> single = rows.chainRows(7);
    EXPECT_EQ(std::vector<int32_t>(single.begin(), single.end()), std::vector<int32_t>{1});
    const std::span<const int32_t> pair = rows.chainRows(8);
    EXPECT_EQ(std::vector<int32_t>(pair.begin(), pair.end()), (std::vector<int32_t>{4, 5}));
    EXPECT_TRUE(rows.chainRows(9).empty());
    EXPECT_TRUE(rows.chainRows(100000).empty());

    // Rows read from a report carry chain 0 and belong to no chain.
    rows.beginAppend().chainId = 0;
    rows.commitAppend();
    EXPECT_EQ(rows.chainHead(0), -1);
    EXPECT_TRUE(rows.chainRows(0).empty());
}

TEST(Redirects, IncrementKeepsRemainder)
{
    struct Case {
        const char* in;
        const char* out;
        int digits;
    };
    const Case cases[] = {
        {"0", "1 ", 0},
        {"1 ", "2 ", 1},
        {"2  Loop", "3  Loop", 2},
        {"9", "10 ", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(incrementRedirects(c.in), c.out);
        EXPECT_EQ(redirectDigits(c.in), c.digits);
    }
}
