/*
 * Tests for splitting text into lines and for saving and loading a list of strings as a file with
 * CR LF after each line. The split cases show that CR LF, a lone LF and a lone CR each end one
 * line, that a final line without an end still counts, and that empty text gives no lines. The
 * file tests use a TempFolder and check the exact bytes written, the round trip back to the same
 * list, and that a refused or failed write leaves the old file whole, keeps its permissions and
 * leaves no temporary file. The error tests check that FileError messages carry the full path and
 * the system's reason.
 */
#include "settings/listfile.h"

#include <csignal>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tempfolder.h"

namespace {

TEST(SplitTextLines, AcceptsEveryLineEnd)
{
    // One table row: a name shown by SCOPED_TRACE when a row fails, the input text and the lines
    // expected from it.
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> lines;
    } const cases[] = {
        {"empty text has no lines", "", {}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without end", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
        {"blanks kept", " a \r\n", {" a "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is checked on its own, so a failing row does not hide the rows after it.
        EXPECT_EQ(splitTextLines(c.text), c.lines);
    }
}

TEST(ListFile, WritesCrLfAfterEveryLineAndReadsItBack)
{
    TempFolder folder;
    const std::vector<std::string> list{"first", "", "third line"};
    saveListToFile(list, folder / "list.dat");
    // Every line, the empty one included, is followed by CR LF, so three lines give three line
    // ends and no line end is left off the last line.
    EXPECT_EQ(folder.read("list.dat"), "first\r\n\r\nthird line\r\n");
    EXPECT_EQ(loadListFromFile(folder / "list.dat"), list);

    // An empty list writes a file of zero bytes, which reads back as no lines because empty text
    // has none.
    saveListToFile({}, folder / "list.dat");
    EXPECT_EQ(folder.read("list.dat"), "");
    // A count of one shows that the save replaced list.dat in place and that no second file is
    // left in the folder.
    EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file may be left behind";
}

TEST(ListFile, KeepsEvery8BitByte)
{
    TempFolder folder;
    std::string line;
    // Every byte value from 0 to 255 except CR and LF, which would split the line in two, so the
    // round trip shows that no byte is translated on the way in or out.
    for (int c = 0; c < 256; ++c) {
        if (c != '\r' && c != '\n')
            line += static_cast<char>(c);
    }
    saveListToFile({line}, folder / "bytes.dat");
    EXPECT_EQ(loadListFromFile(folder / "bytes.dat"), std::vector<std::string>{line});
}

TEST(ListFile, ReportsFilesThatCannotBeOpenedWithFullPathAndReason)
{
    TempFolder folder;
    const std::string missing = (folder / "missing.dat").string();
    try {
        loadListFromFile(folder / "missing.dat");
        FAIL() << "no error";
    } catch (const FileError& e) {
        // The message puts the quoted full path first, then the system's reason after a full stop.
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    try {
        // Opening the folder itself succeeds, but reading from it fails, and that read failure is
        // still reported as "Cannot open file" with "Is a directory".
        loadListFromFile(folder.path()); // a folder opens but cannot be read
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + folder.path().string() + "\". Is a directory");
    }
}

TEST(ListFile, RelativePathIsReportedInFull)
{
    TempFolder folder;
    // The working directory is changed so that the relative name points into the temporary folder,
    // and it is restored before any expectation can stop the test.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    std::string message;
    try {
        loadListFromFile("nothing.dat");
    } catch (const FileError& e) {
        message = e.what();
    }
    std::filesystem::current_path(previous);
    // The relative name "nothing.dat" is reported as the full path under the folder that was
    // current when the load ran.
    EXPECT_EQ(message, "Cannot open file \"" + (folder / "nothing.dat").string() + "\". No such file or directory");
}

TEST(ListFile, ReportsFilesThatCannotBeCreated)
{
    TempFolder folder;
    folder.write("plain", "x");
    // The parent is a plain file, so creating anything under it fails with "Not a directory".
    const std::filesystem::path impossible = folder / "plain" / "list.dat"; // a file is no folder
    try {
        saveListToFile({"a"}, impossible);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + impossible.string() + "\". Not a directory");
    }
}

// A write that fails halfway (here: the file size limit) must leave the old file whole and no
// half-written temporary file behind. Works for any user, the super-user included.
TEST(ListFile, FailedWriteKeepsOldFile)
{
    TempFolder folder;
    folder.write("list.dat", "old\r\n");

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // SIGXFSZ is ignored so that going past the size limit makes the write fail with "File too
    // large" instead of ending the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    // With an 8-byte limit the first line alone, at 28 bytes plus CR LF, cannot be written, so the
    // save fails partway through.
    tiny.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string message;
    try {
        saveListToFile({"a line longer than the limit", "and another"}, folder / "list.dat");
    } catch (const FileError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    // A write that fails is reported as "Cannot create file", the same wording used when the file
    // cannot be made at all.
    EXPECT_EQ(message, "Cannot create file \"" + (folder / "list.dat").string() + "\". File too large");
    EXPECT_EQ(folder.read("list.dat"), "old\r\n");
    // Only list.dat remains, so the partly written temporary file was removed.
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(ListFile, UnwritableFolderKeepsOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind the super-user";
    TempFolder folder;
    folder.write("list.dat", "old\r\n");
    // The folder becomes read-only, so no new file can be created beside list.dat and the save
    // must throw before it touches the old file.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(saveListToFile({"new"}, folder / "list.dat"), FileError);
    EXPECT_EQ(folder.read("list.dat"), "old\r\n");
}

TEST(ListFile, ReplacingKeepsThePermissionsOfTheOldFile)
{
    TempFolder folder;
    folder.write("list.dat", "old\r\n");
    namespace fs = std::filesystem;
    // Sets rw-r----- on the old file, and the check after the save shows that the new file carries
    // the same bits.
    fs::permissions(folder / "list.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    saveListToFile({"new"}, folder / "list.dat");
    EXPECT_EQ(fs::status(folder / "list.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

} // namespace
