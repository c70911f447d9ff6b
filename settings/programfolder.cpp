/*
 * Picks where the settings live, from the executable's folder (found through /proc/self/exe) and
 * the user's configuration home. chooseProgramFolder holds the rule and programFolder applies it
 * once per run, keeping the result in a function-local static.
 */
#include "settings/programfolder.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// "/opt/app" becomes "/opt/app/"; a path already ending in a separator has no filename and comes
// back as it is.
fs::path withTrailingSeparator(fs::path folder)
{
    if (folder.has_filename())
        folder /= "";
    return folder;
}

fs::path executableFolder()
{
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    // An unreadable link gives an empty path, which chooseProgramFolder treats as not writable.
    if (ec)
        return {};
    return executable.parent_path();
}

} // namespace

bool isWritableFolder(const fs::path& folder)
{
    if (folder.empty())
        return false;
    // The probe gets a unique name and is removed straight away, so a successful check leaves
    // nothing behind.
    std::string probe = (folder / ".tarnwick-write-test.XXXXXX").string();
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

fs::path userConfigHome()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored; an unset or empty HOME falls back to the password
    // database.
    if (xdg != nullptr && fs::path(xdg).is_absolute())
        return fs::path(xdg);
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* entry = ::getpwuid(::getuid()))
            home = entry->pw_dir;
    }
    if (home == nullptr || *home == '\0')
        return {};
    return fs::path(home) / ".config";
}

namespace {

bool isPackageFolder(const fs::path& folder)
{
    const fs::path normal = folder.lexically_normal();
    for (const char* root : {"/usr", "/bin", "/sbin"}) {
        // "/usr/bin" relative to "/usr" is "bin" and "/usr" itself gives ".", both inside;
        // "/opt/app" gives "../opt/app" and a relative path gives an empty result, both outside.
        const fs::path relative = normal.lexically_relative(root);
        if (!relative.empty() && *relative.begin() != "..")
            return true;
    }
    return false;
}

} // namespace

fs::path chooseProgramFolder(const fs::path& executableFolder, const fs::path& configHome)
{
    if (!isPackageFolder(executableFolder) && isWritableFolder(executableFolder))
        return withTrailingSeparator(executableFolder);
    if (!configHome.empty()) {
        const fs::path userFolder = configHome / "tarnwick";
        std::error_code ec;
        fs::create_directories(userFolder, ec);
        // Accepted only when creation reported no error and the path really is a folder.
        if (!ec && fs::is_directory(userFolder, ec))
            return withTrailingSeparator(userFolder);
    }
    if (!executableFolder.empty())
        return withTrailingSeparator(executableFolder);
    return withTrailingSeparator(configHome / "tarnwick");
}

fs::path programFolder()
{
    // Computed at the first call only, so the files read at start-up and later saves use the same
    // folder.
    static const fs::path folder = chooseProgramFolder(executableFolder(), userConfigHome());
    return folder;
}
