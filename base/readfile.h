// Reading whole files: into a string, or into memory mapped for a large report.
#pragma once

#include "base/fileerror.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The whole file; throws FileError ("Cannot open file"), also for a folder.
std::string readWholeFile(const std::filesystem::path& path);

// The whole file in memory mapped for it in one piece (the pages are made present at once
// rather than one fault at a time), for files of any size; throws FileError ("Cannot open
// file"). The bytes are a private copy: changes to the file afterwards do not reach them.
class FileBytes {
public:
    explicit FileBytes(const std::filesystem::path& path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::string_view view() const { return {m_data, m_size}; }

private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};
