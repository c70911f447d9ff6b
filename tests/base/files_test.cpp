/*
 * Exercises the line and file helpers: splitting and joining lines, the list file reader and
 * writer, readWholeFile, FileBytes, and AtomicFile with writeFileAtomically. Writes go first to a
 * temporary file that takes the destination's place only at commit. The tests check that a failed
 * or abandoned write leaves the old content and no stray file, that permissions, owner and
 * symbolic links survive a replacement, and that a FIFO is written into. Error messages are
 * compared word for word, with the full path and the system's reason.
 */
#include "base/atomicfile.h"
#include "base/readfile.h"
#include "base/textlines.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/tempfolder.h"

namespace {

TEST(TextLines, EveryLineEndIsAcceptedAndWrittenAsCrLf)
{
    // A CR directly followed by LF is one end; any other CR or LF ends a line alone, which is why
    // LF CR and CR CR LF leave an empty line between.
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> lines;
    } const cases[] = {
        {"empty text has no lines", "", {}},
        {"one line without end", "a", {"a"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"lone LF", "a\nb\n", {"a", "b"}},
        {"lone CR", "a\rb\r", {"a", "b"}},
        {"mixed ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"last line without end", "a\r\nb", {"a", "b"}},
        {"empty lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"only line ends", "\r\n\r\n", {"", ""}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"CR CR LF is two ends", "a\r\r\nb", {"a", "", "b"}},
        {"blanks kept", " a \r\n", {" a "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto views = splitLines(c.text);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.lines);
        // normalizeLineEnds must give the same text as joining the split lines, so the two agree
        // on every kind of line end.
        EXPECT_EQ(normalizeLineEnds(c.text), joinLines(c.lines));
    }
}

TEST(ListFile, WritesCrLfAfterEveryLineAndReadsItBack)
{
    TempFolder folder;
    const std::vector<std::string> list{"first", "", "third line"};
    saveListToFile(list, folder / "list.dat");
    // Each line, the empty one and the last included, is followed by CR LF.
    EXPECT_EQ(folder.read("list.dat"), "first\r\n\r\nthird line\r\n");
    EXPECT_EQ(loadListFromFile(folder / "list.dat"), list);

    // An empty list writes a file of zero bytes in place of the three lines.
    saveListToFile({}, folder / "list.dat");
    EXPECT_EQ(folder.read("list.dat"), "");
    EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file may be left behind";
}

TEST(ListFile, KeepsEvery8BitByte)
{
    TempFolder folder;
    std::string line;
    // Every byte value except CR and LF, which would end the line, must survive a save and a load,
    // NUL and bytes above 127 included.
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
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    try {
        loadListFromFile(folder.path()); // a folder opens but cannot be read
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + folder.path().string() + "\". Is a directory");
    }
}

TEST(ListFile, RelativePathIsReportedInFull)
{
    TempFolder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before any check. The
    // message must still give the absolute path, not the relative name passed.
    std::filesystem::current_path(folder.path());
    std::string message;
    try {
        loadListFromFile("nothing.dat");
    } catch (const FileError& e) {
        message = e.what();
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(message, "Cannot open file \"" + (folder / "nothing.dat").string() + "\". No such file or directory");
}

TEST(ListFile, ReportsFilesThatCannotBeCreated)
{
    TempFolder folder;
    folder.write("plain", "x");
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
    // The soft file size limit drops to 8 bytes so the write fails partway. SIGXFSZ, raised on
    // crossing that limit, is ignored so the write returns an error instead of ending the process,
    // and the limit binds the super-user too.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    tiny.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string message;
    try {
        saveListToFile({"a line longer than the limit", "and another"}, folder / "list.dat");
    } catch (const FileError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The limit, restored just above, and the signal handler are back in place before any check,
    // so later tests run without them.
    std::signal(SIGXFSZ, previousHandler);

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
    // The folder keeps read and search rights for its owner but loses write, so no new file can be
    // made in it.
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(saveListToFile({"new"}, folder / "list.dat"), FileError);
    EXPECT_EQ(folder.read("list.dat"), "old\r\n");
}

TEST(ListFile, ReplacingKeepsThePermissionsOfTheOldFile)
{
    TempFolder folder;
    folder.write("list.dat", "old\r\n");
    namespace fs = std::filesystem;
    // Owner read and write plus group read (0640); the replacement must end up with exactly these
    // bits, not those a newly created file gets.
    fs::permissions(folder / "list.dat", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    saveListToFile({"new"}, folder / "list.dat");
    EXPECT_EQ(fs::status(folder / "list.dat").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFile, ReplacesAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    const std::string path = folder.file("out.txt");
    writeFileAtomically(path, "old\r\n");
    writeFileAtomically(path, "new\r\n");
    EXPECT_EQ(readWholeFile(path), "new\r\n");
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(AtomicFile, StreamedBytesArriveWholeOnlyAtCommit)
{
    TempFolder folder;
    folder.write("big.txt", "old");
    std::string expected;
    {
        AtomicFile file(folder / "big.txt");
        for (int i = 0; i < 300000; ++i) { // several times the buffer
            const std::string piece = std::to_string(i) + ",";
            file.append(piece);
            expected += piece;
        }
        file.push_back('!');
        expected += '!';
        EXPECT_EQ(folder.read("big.txt"), "old") << "the destination changes only at commit";
        file.commit();
    }
    EXPECT_EQ(folder.read("big.txt"), expected);
    {
        // Destroyed without commit: the committed text stays, and the count below shows that the
        // temporary file is gone.
        AtomicFile abandoned(folder / "big.txt");
        abandoned.append("never committed");
    }
    EXPECT_EQ(folder.read("big.txt"), expected);
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(AtomicFile, FailuresCarryTheExactMessage)
{
    TempFolder folder;
    // Three folders that do not exist stand before the file name, so nothing can be created there.
    const std::string missing = folder.file("no/such/folder/out.txt");
    try {
        writeFileAtomically(missing, "x");
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + missing + "\". " + std::strerror(ENOENT));
    }
    try {
        readWholeFile(folder.file("absent.sitemap"));
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + folder.file("absent.sitemap") + "\". " + std::strerror(ENOENT));
    }
    // A folder in the way of the destination: the old content survives, no stray file.
    std::filesystem::create_directory(folder.file("taken"));
    EXPECT_THROW(writeFileAtomically(folder.file("taken"), "x"), FileError);
    // The one entry is the folder "taken" itself, so no temporary file remains.
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(FileBytes, ReadsWholeFilesOfAnySize)
{
    TempFolder folder;
    // 3 * 4096 + 17 = 12305 bytes, more than three 4096-byte blocks, so a read in such blocks ends
    // on a partial one.
    const std::string big(3 * 4096 + 17, 'x');
    for (const std::string& content : {std::string(), std::string("a\r\nb"), big}) {
        folder.write("f.bin", content);
        EXPECT_EQ(FileBytes(folder / "f.bin").view(), content);
    }
    // A folder path throws FileError instead of giving empty bytes.
    EXPECT_THROW(FileBytes(folder.path()), FileError);
}

} // namespace

namespace {

namespace fs = std::filesystem;

TEST(AtomicFile, ASymbolicLinkKeepsItsLinkAndItsTargetIsReplaced)
{
    TempFolder folder;
    fs::create_directory(folder / "real");
    folder.write("real/sitemap.xml", "old");
    fs::create_symlink("real/sitemap.xml", folder / "link.xml");   // relative
    fs::create_symlink(folder / "link.xml", folder / "chain.xml"); // a link to a link
    fs::create_symlink("real/new.xml", folder / "dangling.xml");   // to a file not yet made

    // chain.xml leads through link.xml to real/sitemap.xml. Both links stay links, and only the
    // final file gets the new text.
    writeFileAtomically(folder / "chain.xml", "new");
    EXPECT_TRUE(fs::is_symlink(folder / "chain.xml"));
    EXPECT_TRUE(fs::is_symlink(folder / "link.xml"));
    EXPECT_EQ(folder.read("real/sitemap.xml"), "new");

    // A link whose target does not exist yet causes that target to be made, and the link remains.
    writeFileAtomically(folder / "dangling.xml", "made");
    EXPECT_TRUE(fs::is_symlink(folder / "dangling.xml"));
    EXPECT_EQ(folder.read("real/new.xml"), "made");
    // real holds sitemap.xml and new.xml, so a count of exactly 2 leaves no room for a leftover.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 2) << "no temporary file left";

    // A link to itself cannot be resolved, so the write fails with FileError.
    fs::create_symlink("loop.xml", folder / "loop.xml");
    EXPECT_THROW(writeFileAtomically(folder / "loop.xml", "x"), FileError);
}

TEST(AtomicFile, AFifoIsWrittenIntoNotReplaced)
{
    TempFolder folder;
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading waits until a writer opens it, so the reader runs on its own
    // thread while this thread writes.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    writeFileAtomically(fifo, "through the pipe\r\n");
    reader.join();
    EXPECT_EQ(received, "through the pipe\r\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // The FIFO stays a FIFO and is the only entry; nothing took its place.
    EXPECT_EQ(folder.entryCount(), 1u);
}

TEST(AtomicFile, ReplacingKeepsTheOwnerWhereThatIsAllowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the super-user can hand a file to another owner";
    TempFolder folder;
    folder.write("owned.xml", "old");
    // The file is handed to uid and gid 65534 rather than the super-user's 0, so a replacement
    // that made the writer its owner would show in the checks below.
    ASSERT_EQ(::chown((folder / "owned.xml").c_str(), 65534, 65534), 0);
    writeFileAtomically(folder / "owned.xml", "new");
    struct stat st {};
    ASSERT_EQ(::stat((folder / "owned.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

} // namespace
