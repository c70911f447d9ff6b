/*
 * Checks takeHandOffFile, which reads a list of URLs from a named file in a folder, passes each
 * line to a callback and reports a status, an entry count and a problem text. The fixture's
 * callback collects the URLs into a case-insensitive set that stands for the queue. The tests
 * cover a taken list, an empty file, a missing file or a folder under that name, and an unreadable
 * file.
 */
#include "project/handoff.h"

#include "projectfixture.h"

#include <fstream>
#include <set>
#include <unistd.h>

namespace {

// The queue's own rule: sorted, duplicates ignored without regard to letter case.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::toupper(x) < std::toupper(y); });
    }
};

class HandOffTest : public ::testing::Test {
protected:
    HandOffResult take()
    {
        return takeHandOffFile(folder.path().string(), [&](const std::string& url) { queue.insert(url); });
    }
    void writeList(const std::string& bytes)
    {
        // The file is written in binary mode, so the CRLF and LF line ends reach the reader as
        // written.
        std::ofstream(folder.file(kHandOffFileName), std::ios::binary) << bytes;
    }

    TempFolder folder;
    std::set<std::string, CaseInsensitiveLess> queue;
};

TEST_F(HandOffTest, ListIsTakenAndDeleted)
{
    writeList("http://s.test/A\r\nhttp://s.test/a\nhttps://s.test/b\r\n");
    const HandOffResult result = take();
    EXPECT_EQ(result.status, HandOffStatus::Taken);
    EXPECT_TRUE(result.pending());
    // entries counts every line read, 3 here, while the set keeps 2 because two of the URLs differ
    // only in case.
    EXPECT_EQ(result.entries, 3);
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder.file(kHandOffFileName)));
}

TEST_F(HandOffTest, EmptyFileIsDeletedAndGivesNoEntries)
{
    writeList("");
    const HandOffResult result = take();
    EXPECT_EQ(result.status, HandOffStatus::Taken);
    EXPECT_EQ(result.entries, 0);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file(kHandOffFileName)));
}

TEST_F(HandOffTest, NoFileOrAFolderStartsIdle)
{
    EXPECT_EQ(take().status, HandOffStatus::NoFile);
    std::filesystem::create_directory(folder.file(kHandOffFileName));
    // A directory under the file's name also counts as no file and is left in place.
    EXPECT_EQ(take().status, HandOffStatus::NoFile);
    EXPECT_TRUE(std::filesystem::is_directory(folder.file(kHandOffFileName)));
}

TEST_F(HandOffTest, UnreadableFileDoesNotStopStartUp)
{
    // A file every read of which fails, whoever runs the test.
    std::filesystem::create_symlink("/proc/self/mem", folder.file(kHandOffFileName));
    // The result is declared first so that it can be assigned inside EXPECT_NO_THROW and checked
    // afterwards.
    HandOffResult result;
    EXPECT_NO_THROW(result = take());
    EXPECT_EQ(result.status, HandOffStatus::Unreadable);
    EXPECT_FALSE(result.pending());
    EXPECT_FALSE(result.problem.empty());
    EXPECT_TRUE(queue.empty());
}

} // namespace
