/*
 * File input and output for the project's files. AtomicFile writes through a hidden temporary
 * beside the destination, buffering up to 1 MiB, and only commit() flushes, syncs, closes and
 * renames it over the target; destroying it uncommitted removes the temporary and leaves the
 * target as it was. Reading takes a whole file either into a string or into an anonymous mapping
 * (FileBytes), growing the buffer when the file turns out larger than its fstat size. LineCursor
 * splits text at CR, LF or CRLF into views without copying.
 */
#include "project/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every path out of a function.
struct Descriptor {
    // Setting fd to -1 gives up ownership without closing, as openForReading does when handing the
    // descriptor on.
    int fd;
    explicit Descriptor(int d) : fd(d) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Permissions for a new file: those of the file it replaces, or the usual ones under umask.
mode_t modeFor(const std::string& path)
{
    struct stat st {};
    // The replaced file's permission bits, setuid, setgid and sticky bits included.
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    // The umask can only be read by setting it, so it is set to 0 and restored at once; umask 022
    // gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the rest is sent again; EINTR retries, and any
        // other error returns false with errno left for the caller.
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

namespace {
constexpr size_t kFileBuffer = 1 << 20;
}

AtomicFile::AtomicFile(std::string path)
    : m_path(std::move(path))
{
    const std::filesystem::path target(m_path);
    // A path ending in a separator has an empty file name and is refused as EISDIR before anything
    // is created.
    if (target.filename().empty())
        throw FileError(cannotCreateFileMessage(m_path, EISDIR));
    // A hidden name beside the destination; built step by step because g++ 12 warns
    // wrongly about "." + std::string at -O3.
    std::string name(".");
    name.append(target.filename().string());
    name.append(".XXXXXX");
    // "/d/report.sitemap" gets "/d/.report.sitemap.XXXXXX"; mkstemp rewrites the X's in place,
    // hence m_temp.data(), and the same folder keeps the final rename on one file system.
    m_temp = (target.parent_path() / name).string();
    const mode_t mode = modeFor(m_path);
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0)
        throw FileError(cannotCreateFileMessage(m_path, errno));
    // mkstemp creates the file as 0600; fchmod gives it the mode found above. fail unlinks and
    // throws, so a failing constructor leaves no temporary behind.
    if (::fchmod(m_fd, mode) != 0)
        fail(errno);
    m_buffer.reserve(kFileBuffer);
}

AtomicFile::~AtomicFile()
{
    // m_fd is -1 after commit or fail, so only an uncommitted temporary is removed here.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
    }
}

void AtomicFile::fail(int error)
{
    ::close(m_fd);
    // Cleared before the throw so the destructor does not close the descriptor a second time.
    m_fd = -1;
    ::unlink(m_temp.c_str());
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
    // An overflowing append flushes first; a piece larger than the whole buffer then goes straight
    // to the file. With 900 KiB buffered, 200 KiB more flushes the 900 KiB and buffers the 200.
    if (m_buffer.size() + bytes.size() > kFileBuffer) {
        flush();
        if (bytes.size() > kFileBuffer) {
            if (!writeAll(m_fd, bytes))
                fail(errno);
            return;
        }
    }
    m_buffer.append(bytes);
}

void AtomicFile::push_back(char c)
{
    // Flushing at exactly full keeps the buffer at most kFileBuffer bytes.
    if (m_buffer.size() == kFileBuffer)
        flush();
    m_buffer.push_back(c);
}

void AtomicFile::commit()
{
    flush();
    // The data reaches the disk before the rename, so the target is replaced only by a complete
    // file.
    if (::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    // Cleared before close so that neither a failing close nor the destructor handles the
    // descriptor again; the temporary is unlinked by hand instead.
    m_fd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(m_temp.c_str());
        throw FileError(cannotCreateFileMessage(m_path, error));
    }
    if (::rename(m_temp.c_str(), m_path.c_str()) != 0) {
        const int error = errno;
        ::unlink(m_temp.c_str());
        throw FileError(cannotCreateFileMessage(m_path, error));
    }
}

void writeFileAtomically(const std::string& path, std::string_view bytes)
{
    AtomicFile file(path);
    file.append(bytes);
    file.commit();
}

namespace {

// Opens a file for reading and tells its size; a folder is refused like an unreadable file.
int openForReading(const std::string& path, off_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(cannotOpenFileMessage(path, errno));
    Descriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw FileError(cannotOpenFileMessage(path, errno));
    if (S_ISDIR(st.st_mode))
        throw FileError(cannotOpenFileMessage(path, EISDIR));
    file.fd = -1; // handed to the caller
    size = st.st_size;
    return fd;
}

} // namespace

std::string readWholeFile(const std::string& path)
{
    off_t size = 0;
    const int fd = openForReading(path, size);
    Descriptor file(fd);

    // Read straight into the result; a file that grows meanwhile is read to its end.
    std::string data(static_cast<size_t>(std::max<off_t>(size, 0)), '\0');
    size_t filled = 0;
    for (;;) {
        // A full buffer may mean the file is longer, so it grows by 64 KiB and reading goes on
        // until read returns 0; an empty file grows once at the start. The resize below trims to
        // the bytes read.
        if (filled == data.size())
            data.resize(data.size() + (1 << 16));
        const ssize_t got = ::read(fd, data.data() + filled, data.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(cannotOpenFileMessage(path, errno));
        }
        if (got == 0)
            break;
        filled += static_cast<size_t>(got);
    }
    data.resize(filled);
    return data;
}

size_t LineCursor::nextOf(char c, size_t& cached)
{
    // The position of the next c is kept and searched again only before the first line or once the
    // cursor has passed it; a missing character caches the text's size, which is never below
    // m_pos, so it is not searched for again.
    if (!m_started || cached < m_pos) {
        const void* found = std::memchr(m_text.data() + m_pos, c, m_text.size() - m_pos);
        cached = found ? static_cast<size_t>(static_cast<const char*>(found) - m_text.data()) : m_text.size();
    }
    return cached;
}

bool LineCursor::next(std::string_view& line)
{
    const size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    const size_t cr = nextOf('\r', m_nextCr);
    const size_t lf = nextOf('\n', m_nextLf);
    m_started = true;
    const size_t at = std::min(cr, lf);
    line = m_text.substr(m_pos, at - m_pos);
    // A CR directly followed by LF is one break, a lone CR or LF is one each: "a\r\nb\rc\n\nd"
    // gives "a", "b", "c", "", "d". A final line end yields no empty last line, since the next
    // call finds m_pos at the end.
    if (at == n)
        m_pos = n;
    else if (at == cr && lf == cr + 1)
        m_pos = at + 2;
    else
        m_pos = at + 1;
    return true;
}

FileBytes::FileBytes(const std::string& path)
{
    off_t size = 0;
    const int fd = openForReading(path, size);
    Descriptor file(fd);

    // One page more than the file holds, so that a file that grew since fstat shows up as
    // a full buffer and is then read to its end through a larger one.
    size_t capacity = static_cast<size_t>(std::max<off_t>(size, 0)) + 4096;
    for (;;) {
        // Each round maps a fresh private writable block, copies the bytes read so far into it and
        // frees the old one.
        void* memory = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            throw FileError(cannotOpenFileMessage(path, errno));
        if (m_data) {
            std::memcpy(memory, m_data, m_size);
            ::munmap(m_data, m_capacity);
        }
        m_data = static_cast<char*>(memory);
        m_capacity = capacity;
        // read returning 0 ends the file and the constructor; filling the block means the file may
        // hold more, so the capacity doubles and the loop maps again.
        while (m_size < m_capacity) {
            const ssize_t got = ::read(fd, m_data + m_size, m_capacity - m_size);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                ::munmap(m_data, m_capacity);
                m_data = nullptr;
                throw FileError(cannotOpenFileMessage(path, error));
            }
            if (got == 0)
                return;
            m_size += static_cast<size_t>(got);
        }
        capacity *= 2;
    }
}

FileBytes::~FileBytes()
{
    if (m_data)
        ::munmap(m_data, m_capacity);
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    LineCursor cursor(text);
    std::string_view line;
    // The lines are views into text, which must outlive them.
    while (cursor.next(line))
        lines.push_back(line);
    return lines;
}

void appendLine(std::string& out, std::string_view line)
{
    out.append(line);
    out.append("\r\n");
}

std::string normalizeLineEnds(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    appendWithCrLf(out, text);
    // Empty text stays empty; any other ends with a line end, one added when missing.
    if (!out.empty() && out.back() != '\n')
        out.append("\r\n");
    return out;
}
