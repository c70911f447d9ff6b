/*
 * Tests chooseProgramFolder, which picks where settings are kept from the executable's folder and
 * a config home, and userConfigHome, which takes that config home from the environment. A writable
 * folder beside the program is chosen unless it is an installed-program location. Otherwise, or
 * when it cannot be written, a "tarnwick" folder under the config home is chosen and created on
 * demand. Chosen paths always end in a slash, and the probe used to test writability is removed
 * again.
 */
#include "settings/programfolder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/tempfolder.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramFolder, WritableExecutableFolderIsUsed)
{
    TempFolder exe;
    TempFolder config;
    const fs::path chosen = chooseProgramFolder(exe.path(), config.path());
    EXPECT_EQ(chosen.string(), exe.path().string() + "/");
    // The folder is tested for writing by creating something in it, and that probe is removed
    // afterwards.
    EXPECT_EQ(exe.entryCount(), 0u) << "the write probe is removed";
    // When the executable's folder is used, the config home is left untouched.
    EXPECT_FALSE(fs::exists(config / "tarnwick"));
}

TEST(ProgramFolder, AnInstalledProgramKeepsItsSettingsInTheConfigFolder)
{
    // Even the super-user, who may write to /usr/bin, gets the per-user folder there.
    TempFolder config;
    // The last entry reaches /usr/lib only through "..", and it is still treated as an installed
    // location.
    for (const char* installed : {"/usr/bin", "/usr/local/bin", "/bin", "/usr/bin/../lib/x"}) {
        SCOPED_TRACE(installed);
        EXPECT_EQ(chooseProgramFolder(installed, config.path()).string(), (config / "tarnwick").string() + "/");
    }
    TempFolder portable; // anywhere else a writable folder still keeps its settings beside the program
    EXPECT_EQ(chooseProgramFolder(portable.path(), config.path()).string(), portable.path().string() + "/");
}

TEST(ProgramFolder, UnwritableExecutableFolderFallsBackToConfigFolder)
{
    TempFolder exe;
    TempFolder config;
    exe.write("plain", "x");
    const fs::path unwritable[] = {
        exe / "plain",   // a file where the folder should be: nothing can be created in it
        exe / "missing", // a folder that is gone
    };
    for (const fs::path& folder : unwritable) {
        SCOPED_TRACE(folder.string());
        // The config home "nested" does not exist yet, so the missing parents are made along with
        // the tarnwick folder.
        const fs::path chosen = chooseProgramFolder(folder, config / "nested");
        EXPECT_EQ(chosen.string(), (config / "nested" / "tarnwick").string() + "/");
        EXPECT_TRUE(fs::is_directory(chosen)) << "created on demand";
    }
}

TEST(ProgramFolder, ReadOnlyExecutableFolderFallsBackToConfigFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not bind the super-user";
    TempFolder exe;
    TempFolder config;
    fs::permissions(exe.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(chooseProgramFolder(exe.path(), config.path()).string(), (config / "tarnwick").string() + "/");
}

TEST(ProgramFolder, ConfigFolderThatCannotBeMadeKeepsExecutableFolder)
{
    TempFolder exe;
    exe.write("plain", "x");
    // The config folder would lie under a plain file and cannot be made, so the executable's path
    // is returned even though it is a file.
    const fs::path chosen = chooseProgramFolder(exe / "plain", exe / "plain" / "config");
    EXPECT_EQ(chosen.string(), (exe / "plain").string() + "/");
}

TEST(ProgramFolder, ConfigHomeFromEnvironment)
{
    // Both variables are saved first so that they can be restored at the end for later tests.
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = savedXdg ? savedXdg : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    EXPECT_EQ(userConfigHome(), fs::path("/xdg/config"));
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // only absolute paths count
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(userConfigHome(), fs::path("/home/someone/.config"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(userConfigHome(), fs::path("/home/someone/.config"));

    // XDG_CONFIG_HOME is already unset here, so it only needs to be set again if it had a value
    // before.
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    if (savedHome)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace
