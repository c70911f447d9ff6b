#include "base/atomicfile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

// Permissions for the new file: those of the file it replaces, else what the umask allows, so
// that replacing through a private temporary file does not tighten the file's permissions.
mode_t modeForReplacement(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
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
    // A hidden name beside the destination; built step by step because g++ 12 warns wrongly
    // about "." + std::string at -O3.
    std::string name(".");
    name.append(m_path.filename().string());
    name.append(".XXXXXX");
    m_temporary = (m_path.parent_path() / name).string();
    const mode_t mode = modeForReplacement(m_path);
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw FileError(cannotCreateFileMessage(m_path, errno));
    if (::fchmod(m_fd, mode) != 0)
        fail(errno);
    m_buffer.reserve(kBufferBytes);
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
    }
}

void AtomicFile::fail(int error)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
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

void AtomicFile::push_back(char c)
{
    if (m_buffer.size() == kBufferBytes)
        flush();
    m_buffer.push_back(c);
}

void AtomicFile::commit()
{
    flush();
    if (::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    // NFS reports late write errors only here.
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        fail(errno);
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    AtomicFile file(path);
    file.append(bytes);
    file.commit();
}
