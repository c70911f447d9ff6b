/*
 * Tests Preferences, a store of key=value lines in preferences.dat inside a given folder, and the
 * reading and writing of SitemapRules through it. A load keeps unknown keys in file order and
 * drops lines that have no equals sign or no key. Booleans are written as -1 and 0, and lists are
 * kept under numbered keys such as recent.1. A save with no entries creates no file, a missing or
 * unreadable file loads as empty, and a save that cannot write throws FileError. Sitemap rules
 * that are off leave no key behind.
 */
#include "settings/preferences.h"
#include "settings/sitemaprules.h"

#include "base/fileerror.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

namespace {

TEST(Preferences, RoundTripKeepsOrderAndUnknownKeys)
{
    TempFolder folder;
    // The lines "no equals sign" and "=no key" are dropped on load, as the saved bytes show.
    // "flag=-1" reads as true.
    folder.write("preferences.dat", "from.newer.version=kept\r\nno equals sign\r\n=no key\r\nflag=-1\r\n");
    Preferences preferences = Preferences::load(folder.path());
    EXPECT_EQ(preferences.value("from.newer.version"), "kept");
    EXPECT_TRUE(preferences.flag("flag", false));
    EXPECT_FALSE(preferences.flag("absent", false));
    EXPECT_TRUE(preferences.flag("absent", true));

    preferences.setFlag("flag", false);
    preferences.set("folder.report", "/home/me/reports");
    // CR and LF inside a value each become a space when saved, which gives "line  break" with two
    // spaces, so a value can never add a line to the file.
    preferences.set("title", "line\r\nbreak");
    preferences.save(folder.path());
    EXPECT_EQ(folder.read("preferences.dat"),
              "from.newer.version=kept\r\nflag=0\r\nfolder.report=/home/me/reports\r\ntitle=line  break\r\n");
    EXPECT_EQ(Preferences::load(folder.path()).entries(), preferences.entries());
}

TEST(Preferences, ListsReplaceTheirOldEntries)
{
    Preferences preferences;
    preferences.setList("recent", {"/a.sitemap", "/b.sitemap", "/c.sitemap"});
    preferences.set("other", "x");
    // The second setList drops every old "recent" entry, so recent.3 from the three-item list is
    // gone. An equals sign inside an item is kept as part of its value.
    preferences.setList("recent", {"/c.sitemap", "/a=b.sitemap"});
    EXPECT_EQ(preferences.list("recent"), (std::vector<std::string>{"/c.sitemap", "/a=b.sitemap"}));
    EXPECT_FALSE(preferences.value("recent.3"));
    EXPECT_TRUE(preferences.list("none").empty());
}

TEST(Preferences, MissingOrUnreadableFileIsEmptyAndSaveFailuresThrow)
{
    TempFolder folder;
    EXPECT_TRUE(Preferences::load(folder.path()).entries().empty());
    Preferences().save(folder.path());
    // An empty store writes nothing, so no file is created.
    EXPECT_EQ(folder.entryCount(), 0u) << "no file until there is something to keep";
    // A folder named preferences.dat can neither be read nor replaced: the load gives no entries,
    // while the save throws.
    std::filesystem::create_directory(folder / "preferences.dat");
    EXPECT_TRUE(Preferences::load(folder.path()).entries().empty());
    EXPECT_THROW(Preferences().save(folder.path()), FileError);
}

} // namespace

namespace {

TEST(SitemapRulesPreferences, RulesThatAreOnAreKeptAndRulesThatAreOffLeaveNoTrace)
{
    TempFolder folder;
    {
        SCOPED_TRACE("all off: no file appears");
        Preferences preferences;
        // Rules that are all off add no key, so the empty store still saves no file.
        writeSitemapRules(SitemapRules{}, preferences);
        preferences.save(folder.path());
        EXPECT_FALSE(std::filesystem::exists(folder / "preferences.dat"));
    }

    folder.write("preferences.dat", "recent.1=/a.sitemap\r\n");
    Preferences preferences = Preferences::load(folder.path());
    EXPECT_EQ(readSitemapRules(preferences), SitemapRules{});
    writeSitemapRules(SitemapRules{}, preferences);
    preferences.save(folder.path());
    // Writing all-off rules into a store that holds other keys leaves its bytes exactly as they
    // were loaded.
    EXPECT_EQ(folder.read("preferences.dat"), "recent.1=/a.sitemap\r\n") << "all off: the bytes as they were";

    SitemapRules rules;
    rules.obeyRobots = true;
    rules.skipNoncanonical = true;
    writeSitemapRules(rules, preferences);
    preferences.save(folder.path());
    // Only the two rules that are on appear, written as -1 after the existing key.
    EXPECT_EQ(folder.read("preferences.dat"),
              "recent.1=/a.sitemap\r\nsitemap.robots=-1\r\nsitemap.skip-noncanonical=-1\r\n");
    EXPECT_EQ(readSitemapRules(Preferences::load(folder.path())), rules);

    rules = SitemapRules{};
    rules.lastModifiedFromServer = true;
    rules.skipNoindex = true;
    writeSitemapRules(rules, preferences);
    preferences.save(folder.path());
    // Turning obeyRobots and skipNoncanonical off removes their keys instead of writing 0, and the
    // newly set rules are added at the end.
    EXPECT_EQ(folder.read("preferences.dat"),
              "recent.1=/a.sitemap\r\nsitemap.lastmod-from-server=-1\r\nsitemap.skip-noindex=-1\r\n");
    EXPECT_EQ(readSitemapRules(Preferences::load(folder.path())), rules);
}

TEST(SitemapRulesPreferences, ValuesAreReadLikeEveryOtherBoolean)
{
    TempFolder folder;
    // "True" is read without regard to case, and 7 counts as on because any non-zero integer is
    // true. "0" is off, and "maybe" is not a boolean, so its rule keeps the default, off.
    folder.write("preferences.dat",
                 "sitemap.robots=True\r\nsitemap.skip-noindex=0\r\nsitemap.skip-noncanonical=7\r\n"
                 "sitemap.lastmod-from-server=maybe\r\n");
    const SitemapRules rules = readSitemapRules(Preferences::load(folder.path()));
    EXPECT_TRUE(rules.obeyRobots);
    EXPECT_FALSE(rules.skipNoindex);
    EXPECT_TRUE(rules.skipNoncanonical);
    EXPECT_FALSE(rules.lastModifiedFromServer) << "an unreadable value counts as off";
}

} // namespace
