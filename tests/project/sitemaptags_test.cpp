/*
 * Tests the sitemap tags: stampRowTags fills a row's three tags from TagSettings, and
 * applyTagToRows writes or clears one named tag across the grid, counting the rows it changed and
 * setting the modified flag. TagsTest builds ten rows in display order, stamps each with the
 * default settings and clears the selection, so every test starts from the default date, daily and
 * 0.5.
 */
#include "project/sitemaptags.h"

#include "projectfixture.h"

namespace {

class TagsTest : public RowsFixture {
protected:
    void fillTen()
    {
        std::vector<TestRow> testRows;
        for (int i = 0; i < 10; ++i)
            testRows.emplace_back("http://s.test/" + std::to_string(i));
        fill(testRows);
        for (int i = 0; i < 10; ++i)
            stampRowTags(tags, rows[i]);
        selected.assign(10, 0);
    }

    int32_t apply(std::string_view name, std::string_view value)
    {
        return applyTagToRows(name, value, tags, rows, lines, selected, modified);
    }

    TagSettings tags = TagSettings::defaults(2024, 3, 5);
    std::vector<uint8_t> selected;
    bool modified = false;
};

TEST_F(TagsTest, DefaultsStampNewRows)
{
    ResultRow row;
    stampRowTags(tags, row);
    EXPECT_EQ(row.lastModified, "2024-03-05");
    EXPECT_EQ(row.changeFrequency, "daily");
    EXPECT_EQ(row.priority, "0.5");
    EXPECT_FALSE(tags.selectedRowsOnly);

    tags.lastModifiedOn = false;
    stampRowTags(tags, row);
    EXPECT_EQ(row.lastModified, "");
    EXPECT_EQ(row.priority, "0.5");
    // The year is padded to four digits and month and day to two.
    EXPECT_EQ(formatTagDate(987, 12, 31), "0987-12-31");
}

TEST_F(TagsTest, UntickingClearsAndTickingWritesOnEveryRow)
{
    fillTen();
    tags.priorityOn = false;
    EXPECT_EQ(apply(kTagPriority, tags.priority), 10);
    EXPECT_TRUE(modified);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rows[i].priority, "") << i;

    tags.priorityOn = true;
    tags.priority = "0.8";
    apply(kTagPriority, tags.priority);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rows[i].priority, "0.8") << i;
    EXPECT_EQ(rows[3].changeFrequency, "daily");
}

TEST_F(TagsTest, SelectedRowsOnly)
{
    fillTen();
    tags.selectedRowsOnly = true;
    selected[2] = selected[7] = 1;
    tags.changeFrequency = "weekly";
    EXPECT_EQ(apply(kTagChangeFreq, "weekly"), 2);
    // selected is indexed by display line, so the row changed is the one that lines maps that
    // position to.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rows[lines[static_cast<size_t>(i)]].changeFrequency, i == 2 || i == 7 ? "weekly" : "daily") << i;
}

TEST_F(TagsTest, ProjectModifiedOnlyWithRows)
{
    // With no rows nothing changes and the project is not marked modified.
    EXPECT_EQ(apply(kTagLastMod, "2024-01-01"), 0);
    EXPECT_FALSE(modified);
    fillTen();
    // An unknown tag name changes no row but still marks the project modified.
    EXPECT_EQ(apply("unknown", "x"), 0);
    EXPECT_TRUE(modified);
    EXPECT_EQ(rows[0].lastModified, "2024-03-05");
}

} // namespace
