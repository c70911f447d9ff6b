#include "crawl/urllists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>

TEST(UrlQueue, RefusesDuplicatesIgnoringCaseAndKeepsCaseInsensitiveOrder)
{
    UrlQueue queue;
    EXPECT_TRUE(queue.add("http://b.org/Page"));
    EXPECT_TRUE(queue.add("http://A.org/"));
    EXPECT_FALSE(queue.add("HTTP://B.ORG/page"));
    EXPECT_TRUE(queue.add("http://a.org/x"));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_TRUE(queue.contains("http://b.org/PAGE"));
    EXPECT_EQ(queue.entries(), (std::vector<std::string>{"http://A.org/", "http://a.org/x", "http://b.org/Page"}));
    EXPECT_EQ(queue.take(), "http://A.org/");
    EXPECT_EQ(queue.front(), "http://a.org/x");
    EXPECT_EQ(queue.size(), 2u);
}

TEST(UrlQueue, ShuffledEntriesAreTakenFirstAndStillRefuseDuplicates)
{
    UrlQueue queue;
    const std::vector<std::string> listed{"http://h/1", "http://h/2", "http://h/3", "http://h/4", "http://h/5"};
    for (const auto& url : listed)
        queue.add(url);
    queue.shuffle(12345u);
    EXPECT_EQ(queue.size(), listed.size());
    EXPECT_FALSE(queue.add("HTTP://H/3")) << "a shuffled entry must still refuse its duplicate";
    EXPECT_TRUE(queue.add("http://h/0"));

    const std::vector<std::string> order = queue.entries();
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.back(), "http://h/0") << "entries queued after the shuffle come after the shuffled run";
    std::vector<std::string> taken;
    while (!queue.empty()) {
        EXPECT_EQ(queue.front(), order[taken.size()]) << "entry 0 is the one taken next";
        taken.push_back(queue.take());
    }
    EXPECT_EQ(taken, order);
    std::vector<std::string> shuffled(taken.begin(), taken.end() - 1);
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, listed);
    EXPECT_TRUE(queue.add("http://h/3")) << "a taken entry may be queued again";
}

TEST(UrlQueue, ManyEntriesAddedAndTakenInAnyOrderKeepTheOrderOfASortedSet)
{
    // Thousands of entries, so that the queue's inner runs fill and split; short URLs, and long
    // ones whose order is settled only past their first few dozen bytes; letter case mixed in.
    std::mt19937 random(5);
    UrlQueue queue;
    std::set<std::string, CaseLess> expected;
    const auto randomUrl = [&] {
        const char* const beginnings[] = {"http://a.org/", "http://www.example.org/a/long/common/path/"};
        std::string url = beginnings[random() % 2] + std::to_string(random() % 20000);
        if (random() % 4 == 0)
            std::transform(url.begin(), url.end(), url.begin(), [](char c) { return std::toupper(c); });
        return url;
    };
    for (int step = 0; step < 30000; ++step) {
        if (random() % 6 == 0 && !expected.empty()) {
            ASSERT_EQ(queue.front(), *expected.begin());
            ASSERT_EQ(queue.take(), *expected.begin());
            expected.erase(expected.begin());
        } else {
            const std::string url = randomUrl();
            ASSERT_EQ(queue.contains(url), expected.count(url) == 1) << url;
            ASSERT_EQ(queue.add(url), expected.insert(url).second) << url;
        }
        ASSERT_EQ(queue.size(), expected.size());
    }
    EXPECT_EQ(queue.entries(), std::vector<std::string>(expected.begin(), expected.end()));
    while (!expected.empty()) {
        ASSERT_EQ(queue.take(), *expected.begin());
        expected.erase(expected.begin());
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.add("http://h/")) << "an emptied queue takes entries again";
}

TEST(UrlQueue, ShuffleOfOneEntryChangesNothing)
{
    UrlQueue queue;
    queue.add("http://h/");
    queue.shuffle();
    EXPECT_EQ(queue.take(), "http://h/");
    EXPECT_TRUE(queue.empty());
}

TEST(UrlQueue, TellsWhetherAnEntryCameInTheSeenSetUntilTheNextShuffle)
{
    // The seen set is emptied when a scan starts, right after the queue's shuffle: no entry may
    // then still count as in it, even where a single entry leaves the order as it was.
    for (const int queued : {1, 2}) {
        UrlQueue queue;
        for (int i = 0; i < queued; ++i)
            queue.add("http://h/" + std::to_string(i), true);
        queue.add("http://h/z");
        bool inSeenSet = false;
        EXPECT_EQ(queue.take(&inSeenSet), "http://h/0");
        EXPECT_TRUE(inSeenSet);
        queue.add("http://h/0", true);
        queue.shuffle(7u);
        while (!queue.empty()) {
            const std::string entry = queue.take(&inSeenSet);
            EXPECT_FALSE(inSeenSet) << entry;
        }
    }
    UrlQueue single;
    single.add("http://h/1", true);
    single.shuffle(7u);
    bool inSeenSet = true;
    EXPECT_EQ(single.take(&inSeenSet), "http://h/1");
    EXPECT_FALSE(inSeenSet);
}

TEST(UrlSet, MembershipIgnoresCaseUnlessToldOtherwise)
{
    UrlSet set;
    EXPECT_TRUE(set.add("http://Example.org/A"));
    EXPECT_FALSE(set.add("http://example.org/a"));
    EXPECT_TRUE(set.contains("HTTP://EXAMPLE.ORG/A"));
    EXPECT_FALSE(set.contains("http://example.org/b"));
    EXPECT_EQ(set.size(), 1u);

    // A mark ignores case too, keeps its first row, and marking an entry not held adds it.
    EXPECT_EQ(set.markedRow("http://example.org/a"), -1);
    EXPECT_TRUE(set.mark("http://example.org/a", 0));
    EXPECT_FALSE(set.mark("HTTP://EXAMPLE.ORG/A", 5));
    EXPECT_EQ(set.markedRow("http://example.org/A"), 0);
    EXPECT_TRUE(set.mark("http://example.org/b", 7));
    EXPECT_TRUE(set.isMarked("http://Example.org/B"));
    EXPECT_EQ(set.markedRow("http://Example.org/B"), 7);
    EXPECT_FALSE(set.add("http://example.org/b"));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.markedCount(), 2u);

    UrlSet exact(UrlSet::LetterCase::Matters);
    EXPECT_TRUE(exact.add("http://Example.org/A"));
    EXPECT_TRUE(exact.add("http://example.org/a"));
    EXPECT_FALSE(exact.add("http://example.org/a"));
    EXPECT_FALSE(exact.contains("HTTP://EXAMPLE.ORG/A"));
    EXPECT_EQ(exact.size(), 2u);
}

TEST(UrlSet, HoldsManyEntriesOfEverySizeExactly)
{
    const auto upper = [](std::string text) {
        for (char& c : text)
            c = foldUpper(c);
        return text;
    };
    // Enough entries to grow the table many times and fill several text blocks, texts longer
    // than a block, the empty text and embedded NULs, every other one marked; then the same after
    // clear().
    std::vector<std::string> entries{"", std::string("a\0b", 3), std::string(3 << 20, 'x'), std::string(70000, 'y')};
    for (int i = 0; i < 150000; ++i)
        entries.push_back("http://site.test/" + std::to_string(i) + (i % 3 ? "/Page" : ""));
    UrlSet set;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::size_t refused = 0;
        for (const std::string& entry : entries)
            refused += set.add(entry) ? 0 : 1;
        EXPECT_EQ(refused, 0u);
        EXPECT_EQ(set.size(), entries.size());
        std::size_t marked = 0;
        for (std::size_t i = 0; i < entries.size(); i += 2)
            marked += set.mark(upper(entries[i]), static_cast<int32_t>(i)) ? 1 : 0;
        EXPECT_EQ(marked, (entries.size() + 1) / 2);
        EXPECT_EQ(set.markedCount(), marked);
        std::size_t missing = 0;
        std::size_t doubled = 0;
        std::size_t wrongMark = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            missing += set.contains(upper(entries[i])) ? 0 : 1;
            doubled += set.add(entries[i]) ? 1 : 0;
            wrongMark += set.markedRow(entries[i]) == (i % 2 == 0 ? static_cast<int32_t>(i) : -1) ? 0 : 1;
        }
        EXPECT_EQ(missing, 0u);
        EXPECT_EQ(doubled, 0u);
        EXPECT_EQ(wrongMark, 0u);
        EXPECT_FALSE(set.contains("http://site.test/150000"));
        EXPECT_FALSE(set.contains(std::string(3 << 20, 'z')));
        EXPECT_FALSE(set.contains("a"));
        set.clear();
        EXPECT_EQ(set.size(), 0u);
        EXPECT_EQ(set.markedCount(), 0u);
        EXPECT_FALSE(set.contains("http://site.test/1"));
    }
}

TEST(QueueEntry, HopEntriesSplitAtTheLastCodeOne)
{
    struct Case {
        std::string entry;
        std::string url;
        bool isHop;
        int32_t chainId;
    } const cases[] = {
        {"http://h/a", "http://h/a", false, 0},
        {makeHopEntry("http://h/b", 17), "http://h/b", true, 17},
        {std::string("http://h/c\x01x") + '\x01' + "42", "http://h/c\x01x", true, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QueueEntry split = splitQueueEntry(c.entry);
        EXPECT_EQ(split.url, c.url);
        EXPECT_EQ(split.isHop, c.isHop);
        EXPECT_EQ(split.chainId, c.chainId);
    }
}
