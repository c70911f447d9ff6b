#include "settings/preferences.h"

#include "base/fileerror.h"
#include "tests/support/tempfolder.h"

#include <gtest/gtest.h>

namespace {

TEST(Preferences, RoundTripKeepsOrderAndUnknownKeys)
{
    TempFolder folder;
    folder.write("preferences.dat", "from.newer.version=kept\r\nno equals sign\r\n=no key\r\nflag=-1\r\n");
    Preferences preferences = Preferences::load(folder.path());
    EXPECT_EQ(preferences.value("from.newer.version"), "kept");
    EXPECT_TRUE(preferences.flag("flag", false));
    EXPECT_FALSE(preferences.flag("absent", false));
    EXPECT_TRUE(preferences.flag("absent", true));

    preferences.setFlag("flag", false);
    preferences.set("folder.report", "/home/me/reports");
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
    EXPECT_EQ(folder.entryCount(), 0u) << "no file until there is something to keep";
    std::filesystem::create_directory(folder / "preferences.dat");
    EXPECT_TRUE(Preferences::load(folder.path()).entries().empty());
    EXPECT_THROW(Preferences().save(folder.path()), FileError);
}

} // namespace
