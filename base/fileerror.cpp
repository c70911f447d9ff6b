/*
 * Builds the texts FileError shows the user: the path made absolute and lexically normalized, then
 * the system's strerror reason for the error number.
 */
#include "base/fileerror.h"

#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path fullPath(const fs::path& path)
{
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    // When absolute() fails, the path is shown as given; otherwise "./a/../b.dat" looked up from
    // /srv becomes "/srv/b.dat".
    return ec ? path : full.lexically_normal();
}

} // namespace

std::string cannotOpenFileMessage(const fs::path& path, int errorNumber)
{
    return "Cannot open file \"" + fullPath(path).string() + "\". " + std::strerror(errorNumber);
}

std::string cannotCreateFileMessage(const fs::path& path, int errorNumber)
{
    return "Cannot create file \"" + fullPath(path).string() + "\". " + std::strerror(errorNumber);
}
