// A private folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern
        // becomes the real path; it needs a writable buffer, hence data() on a non-const string.
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnwick-test.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Owner permissions are restored first so that a test which locked the folder cannot stop
        // remove_all; both calls report errors through ec, so the destructor never throws.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }
    std::string file(std::string_view name) const { return (m_path / name).string(); }

    void write(std::string_view name, std::string_view content) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so a read right
        // after sees the content.
        std::ofstream(m_path / name, std::ios::binary) << content;
    }
    std::string read(std::string_view name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        // Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the folder, to show that nothing but the expected files was left behind.
    size_t entryCount() const
    {
        return static_cast<size_t>(
            std::distance(std::filesystem::directory_iterator(m_path), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path m_path;
};
