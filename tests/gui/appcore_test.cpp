// The shell's rules that need no window: the recent list, the dialogs' folders, where the user
// guide is, the command line and where the window opens.
#include "app/dialogfolders.h"
#include "app/recentreports.h"
#include "app/startuparguments.h"
#include "app/userguide.h"
#include "app/windowplacement.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The folder of a QTemporaryDir as a std::filesystem path; the folder is removed when the
// QTemporaryDir is destroyed.
std::filesystem::path tempFolder(const QTemporaryDir& dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

} // namespace

TEST(RecentReports, NewestFirstWithoutDuplicatesAndAtMostEight)
{
    Preferences preferences;
    int changes = 0;
    RecentReports recent(preferences, [&changes] { ++changes; });
    for (int i = 1; i <= 9; ++i)
        recent.add("/reports/r" + std::to_string(i) + ".sitemap");
    // Each of the nine adds notified once.
    EXPECT_EQ(changes, 9);
    std::vector<std::string> expected;
    // r1 was the oldest of nine and drops out, leaving r9 down to r2.
    for (int i = 9; i >= 2; --i)
        expected.push_back("/reports/r" + std::to_string(i) + ".sitemap");
    EXPECT_EQ(recent.paths(), expected);

    // Another spelling of a listed file moves that entry up.
    recent.add("/reports/old/../r4.sitemap");
    EXPECT_EQ(recent.paths().front(), "/reports/r4.sitemap");
    // The other spelling names a file already listed, so the list stays at eight.
    EXPECT_EQ(recent.paths().size(), 8u);
    // The first entry again changes nothing, and is not stored again.
    recent.add("/reports/r4.sitemap");
    // Ten: the respelled add counted, the repeat of the first entry did not.
    EXPECT_EQ(changes, 10);

    recent.remove("/reports/r9.sitemap");
    recent.remove("/reports/never-listed.sitemap");
    // Only the removal of a listed file counts, so eleven.
    EXPECT_EQ(changes, 11);
    EXPECT_EQ(recent.paths().size(), 7u);
    // With seven entries left, no eighth key stays stored in the preferences.
    EXPECT_EQ(preferences.value("recent.8"), std::nullopt);
}

TEST(RecentReports, RelativeNamesAreKeptAbsolute)
{
    Preferences preferences;
    // An empty callback is accepted.
    RecentReports recent(preferences, {});
    recent.add("site.sitemap");
    // A relative name is joined to the current working directory before it is kept.
    EXPECT_EQ(recent.paths().front(), (std::filesystem::current_path() / "site.sitemap").string());
}

TEST(RecentReports, HandEditedListIsReadSensibly)
{
    Preferences preferences;
    for (int i = 1; i <= 10; ++i)
        preferences.set("recent." + std::to_string(i), i == 2 ? "" : "/r" + std::to_string(i));
    RecentReports recent(preferences, {});
    const std::vector<std::string> paths = recent.paths();
    ASSERT_EQ(paths.size(), 8u);
    EXPECT_EQ(paths[0], "/r1");
    EXPECT_EQ(paths[1], "/r3");
}

TEST(DialogFolders, EachKindRemembersTheFolderOfItsLastFile)
{
    QTemporaryDir dir;
    const std::filesystem::path root = tempFolder(dir);
    std::filesystem::create_directories(root / "maps");
    Preferences preferences;
    int changes = 0;
    DialogFolders folders(preferences, [&changes] { ++changes; });
    // With nothing remembered the start folder is the empty string.
    EXPECT_EQ(folders.startFolder(FileKind::Sitemap), "");

    folders.remember(FileKind::Sitemap, (root / "maps" / "sitemap.xml").string());
    EXPECT_EQ(folders.startFolder(FileKind::Sitemap), (root / "maps").string());
    EXPECT_EQ(folders.startFolder(FileKind::Report), "");
    EXPECT_EQ(folders.startFolder(FileKind::Csv), "");
    // The remembered folder is stored in the preferences under "folder.sitemap".
    EXPECT_EQ(preferences.value("folder.sitemap"), (root / "maps").string());
    // The same folder again is no change.
    folders.remember(FileKind::Sitemap, (root / "maps" / "other.html").string());
    // Still one change: the second file lies in the same folder, whatever its name.
    EXPECT_EQ(changes, 1);

    // A folder that is gone is not offered.
    std::filesystem::remove_all(root / "maps");
    EXPECT_EQ(folders.startFolder(FileKind::Sitemap), "");
}

TEST(UserGuide, InstalledCopyFirstThenTheSourceTree)
{
    QTemporaryDir dir;
    const std::filesystem::path root = tempFolder(dir);
    const auto makeGuide = [](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / kUserGuideFileName) << "<html></html>";
        return (folder / kUserGuideFileName).lexically_normal();
    };
    std::filesystem::create_directories(root / "prefix" / "bin");
    const auto source = makeGuide(root / "source" / "docs");
    // With only the source tree copy present, that one is found.
    EXPECT_EQ(findUserGuide(root / "prefix" / "bin", root / "source" / "docs"), source);
    const auto installed = makeGuide(root / "prefix" / "share" / "doc" / "tarnwick");
    // Once a copy exists under prefix/share/doc beside the bin folder, it wins over the source
    // tree.
    EXPECT_EQ(findUserGuide(root / "prefix" / "bin", root / "source" / "docs"), installed);
    // Neither place holds a guide, so nothing is found.
    EXPECT_EQ(findUserGuide(root / "elsewhere" / "bin", root / "elsewhere" / "docs"), std::nullopt);
    // The source tree this test was built from has one.
    EXPECT_TRUE(findUserGuide(root / "elsewhere" / "bin", sourceDocsFolder()).has_value());
}

TEST(StartupArguments, OneReportFileOrAnAnswer)
{
    // The expected path of the relative case is built from the current working directory.
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        StartupArguments::Outcome outcome;
        std::optional<std::string> report;
        const char* messageStart;
    } const cases[] = {
        {"no argument", {"tarnwick"}, StartupArguments::Outcome::Run, std::nullopt, ""},
        {"absolute report",
         {"tarnwick", "/home/u/site.sitemap"},
         StartupArguments::Outcome::Run,
         "/home/u/site.sitemap",
         ""},
        {"relative report",
         {"tarnwick", "sub/../site.sitemap"},
         StartupArguments::Outcome::Run,
         cwd + "/site.sitemap",
         ""},
        {"version", {"tarnwick", "--version"}, StartupArguments::Outcome::ExitOk, std::nullopt, "tarnwick 1.3\n"},
        {"help", {"tarnwick", "--help"}, StartupArguments::Outcome::ExitOk, std::nullopt, "Usage:"},
        {"two reports",
         {"tarnwick", "a.sitemap", "b.sitemap"},
         StartupArguments::Outcome::UsageError,
         std::nullopt,
         "tarnwick: give at most one report file"},
        {"unknown option",
         {"tarnwick", "--frobnicate"},
         StartupArguments::Outcome::UsageError,
         std::nullopt,
         "tarnwick: Unknown option 'frobnicate'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList arguments;
        for (const char* argument : c.arguments)
            arguments << QString::fromUtf8(argument);
        const StartupArguments parsed = parseStartupArguments(arguments);
        EXPECT_EQ(parsed.outcome, c.outcome);
        EXPECT_EQ(parsed.report, c.report);
        // rfind(prefix, 0) is 0 only when the message starts with the prefix; an empty prefix
        // always matches, so cases with "" check the outcome and report only.
        EXPECT_EQ(parsed.message.rfind(c.messageStart, 0), 0u) << parsed.message;
    }
}

TEST(WindowPlacement, DesignedSizeWhereItFitsShrunkAndCentredWhereNot)
{
    struct Case {
        const char* name;
        QRect available;
        QSize size;
        QSize minimum;
    } const cases[] = {
        {"full HD", {0, 0, 1920, 1040}, {1116, 756}, {900, 400}},
        {"1400 by 900 at 144 DPI", {0, 0, 933, 600}, {917, 552}, {900, 400}},
        {"a panel on the left", {64, 0, 869, 600}, {853, 552}, {853, 400}},
        {"tiny", {0, 0, 640, 400}, {624, 352}, {624, 352}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses a designed size of 1116 by 756 and a minimum of 900 by 400.
        const WindowPlacement placement = placeOnScreen(QSize(1116, 756), QSize(900, 400), c.available);
        // Where it does not fit, the size is the free area less 16 across and 48 down: 933 by 600
        // gives 917 by 552.
        EXPECT_EQ(placement.geometry.size(), c.size);
        // The minimum drops to the shrunk size where that is smaller: width 853 gives a minimum of
        // 853 by 400, and the tiny screen gives 624 by 352.
        EXPECT_EQ(placement.minimumSize, c.minimum);
        // Whole on the screen, frame and title bar included, and centred on it.
        EXPECT_TRUE(c.available.contains(placement.geometry.marginsAdded(kFrameAllowance)));
        const QRect usable = c.available.marginsRemoved(kFrameAllowance);
        // Within one pixel, as an odd leftover cannot be split evenly on both sides.
        EXPECT_LE(std::abs(placement.geometry.center().x() - usable.center().x()), 1);
        EXPECT_LE(std::abs(placement.geometry.center().y() - usable.center().y()), 1);
    }
}

TEST(WindowPlacement, SavedPlaceKeptWhereItIsWholeOnTheScreenAndPulledBackWhereNot)
{
    // The whole frame allowance as one size, the sum of its opposite margins.
    const QSize frame(kFrameAllowance.left() + kFrameAllowance.right(),
                      kFrameAllowance.top() + kFrameAllowance.bottom());
    struct Case {
        const char* name;
        QRect saved;
        QRect available;
        QRect expected;
    } const cases[] = {
        {"whole on the screen", {100, 120, 400, 300}, {0, 0, 1400, 900}, {100, 120, 400, 300}},
        {"saved at scale 1, opened at 144 DPI", {1000, 560, 379, 296}, {0, 0, 933, 600}, {538, 256, 379, 296}},
        {"above and left of the free area", {-500, -50, 379, 296}, {64, 0, 869, 600}, {64, 0, 379, 296}},
        {"larger than the screen", {30, 20, 1200, 800}, {0, 0, 933, 600}, {0, 0, 917, 552}},
        {"frame just over the right edge", {1000, 100, 385, 296}, {0, 0, 1400, 900}, {999, 100, 385, 296}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 933 by 600, x 1000 is pulled back to 933 - 379 - 16 = 538 and y 560 to 600 - 296 - 48
        // = 256; a place too large is shrunk and moved to the free area's corner.
        const QRect place = keepOnScreen(c.saved, c.available);
        EXPECT_EQ(place, c.expected);
        // The placed rectangle with the whole frame added to its right and bottom must fit: 999 +
        // 385 + 16 = 1400 just fits where x 1000 would not.
        EXPECT_TRUE(c.available.contains(QRect(place.topLeft(), place.size() + frame)));
    }
}
