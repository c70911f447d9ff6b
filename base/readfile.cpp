#include "base/readfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every path out of a function.
struct Descriptor {
    int fd;
    explicit Descriptor(int d)
        : fd(d)
    {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

namespace {

// Opens a file for reading and tells its size; a folder is refused like an unreadable file.
int openForReading(const std::filesystem::path& path, off_t& size)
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

std::string readWholeFile(const std::filesystem::path& path)
{
    off_t size = 0;
    const int fd = openForReading(path, size);
    Descriptor file(fd);

    // Read straight into the result; a file that grows meanwhile is read to its end.
    std::string data(static_cast<size_t>(std::max<off_t>(size, 0)), '\0');
    size_t filled = 0;
    for (;;) {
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

FileBytes::FileBytes(const std::filesystem::path& path)
{
    off_t size = 0;
    const int fd = openForReading(path, size);
    Descriptor file(fd);

    // One page more than the file holds, so that a file that grew since fstat shows up as
    // a full buffer and is then read to its end through a larger one.
    size_t capacity = static_cast<size_t>(std::max<off_t>(size, 0)) + 4096;
    for (;;) {
        void* memory
            = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (memory == MAP_FAILED)
            throw FileError(cannotOpenFileMessage(path, errno));
        if (m_data) {
            std::memcpy(memory, m_data, m_size);
            ::munmap(m_data, m_capacity);
        }
        m_data = static_cast<char*>(memory);
        m_capacity = capacity;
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
