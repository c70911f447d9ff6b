// AtomicFile: how every file the program writes replaces its destination in one step.
//
// The bytes go through a buffer into a temporary file beside the destination, which commit()
// renames over it. Destroyed without commit() (an error while the text was being made or
// written), it removes the temporary file: the destination is untouched and nothing
// half-written is ever seen under its name. Writers stream large texts through it rather than
// holding a second copy of every byte. Errors throw FileError ("Cannot create file" with the
// destination's path).
#pragma once

#include "base/fileerror.h"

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
    void push_back(char c);
    void commit();

private:
    void flush();
    [[noreturn]] void fail(int error);

    std::filesystem::path m_path;
    std::string m_temporary;
    int m_fd = -1;
    std::string m_buffer;
};

// Replaces the file at path with bytes in one step; throws FileError ("Cannot create file").
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
