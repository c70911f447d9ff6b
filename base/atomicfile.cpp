#include "base/atomicfile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinkDepth = 40; // as the kernel allows

// The path with every symbolic link along its last component followed; a link to nowhere
// gives the path it names, where the new file is then made.
fs::path followLinks(const fs::path& path, int& error)
{
    fs::path current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
            return current;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) {
            error = ec.value();
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    error = ELOOP;
    return current;
}

// Permissions for the new file: those of the file it replaces, else what the umask allows, so
// that replacing through a private temporary file does not tighten the file's permissions.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

AtomicFile::AtomicFile(const std::filesystem::path& path)
    : m_path(path)
{
    if (m_path.filename().empty())
        throw FileError(cannotCreateFileMessage(m_path, EISDIR));
    int error = 0;
    m_target = followLinks(m_path, error);
    if (error != 0)
        throw FileError(cannotCreateFileMessage(m_path, error));

    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (m_fd < 0)
            throw FileError(cannotCreateFileMessage(m_path, errno));
        m_buffer.reserve(kBufferBytes);
        return;
    }

    // A hidden name beside the destination; built step by step because g++ 12 warns wrongly
    // about "." + std::string at -O3.
    std::string name(".");
    name.append(m_target.filename().string());
    name.append(".XXXXXX");
    m_temporary = (m_target.parent_path() / name).string();
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temporary.clear();
        throw FileError(cannotCreateFileMessage(m_path, errno));
    }
    const bool replacesFile = exists && S_ISREG(existing.st_mode);
    if (::fchmod(m_fd, replacesFile ? existing.st_mode & 07777 : newFileMode()) != 0)
        fail(errno);
    // Only the super-user may give a file away: anyone else keeps what the system allows.
    if (replacesFile && ::fchown(m_fd, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
        fail(errno);
    m_buffer.reserve(kBufferBytes);
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        if (!m_temporary.empty())
            ::unlink(m_temporary.c_str());
    }
}

void AtomicFile::fail(int error)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    throw FileError(cannotCreateFileMessage(m_path, error));
}

void AtomicFile::flush()
{
    if (!writeAll(m_fd, m_buffer))
        fail(errno);
    m_buffer.clear();
}

void AtomicFile::append(std::string_view bytes)
{
    if (m_buffer.size() + bytes.size() > kBufferBytes) {
        flush();
        if (bytes.size() > kBufferBytes) {
            if (!writeAll(m_fd, bytes))
                fail(errno);
            return;
        }
    }
    m_buffer.append(bytes);
}

void AtomicFile::commit()
{
    flush();
    // A device or FIFO has nothing to make durable (and some refuse fsync).
    if (!m_temporary.empty() && ::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    // NFS reports late write errors only here.
    if (::close(fd) != 0)
        fail(errno);
    if (!m_temporary.empty() && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        fail(errno);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    AtomicFile file(path);
    file.append(bytes);
    file.commit();
}
