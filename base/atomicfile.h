// AtomicFile: how every file the program writes replaces its destination in one step.
//
// The bytes go through a buffer into a temporary file beside the destination, which commit()
// renames over it. Destroyed without commit() (an error while the text was being made or
// written), it removes the temporary file: the destination is untouched and nothing
// half-written is ever seen under its name. Writers stream large texts through it rather than
// holding a second copy of every byte. Errors throw FileError ("Cannot create file" with the
// destination's path).
//
// What the destination is decides how it is replaced: a symbolic link keeps its link and the
// file it points to is replaced; something that is not a regular file (a device, a FIFO) is
// written into, since renaming over it would put a plain file in its place; a regular file's
// replacement keeps its permission bits, and its owner and group where the process may set
// them. A file with several hard links is replaced like any other and so parts from its twins:
// writing into it in place could leave it half-written.
#pragma once

#include "base/fileerror.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void append(std::string_view bytes);
    void push_back(char c)
    {
        if (m_buffer.size() == kBufferBytes)
            flush();
        m_buffer.push_back(c);
    }
    void commit();

private:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
    void flush();
    [[noreturn]] void fail(int error);

    std::filesystem::path m_path;   // as given, for messages
    std::filesystem::path m_target; // the file replaced: the path with its links followed
    std::string m_temporary;        // empty when writing straight into the target

    int m_fd = -1;
    std::string m_buffer;
};

// Replaces the file at path with bytes in one step; throws FileError ("Cannot create file").
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
