// Preferences: the settings that came after the three original files, kept in a file of their
// own ("preferences.dat") so that those three stay byte-for-byte as older versions wrote them.
//
// The file holds "key=value" lines (CR LF after each, like every file of the program). Keys
// are plain words with dots ("recent.1", "folder.report"); values are 8-bit text without line
// breaks. Entries keep the order they were read in and keys nobody asks for survive a save, so
// an older program does not throw away what a newer one wrote. Loading never fails: a missing
// or unreadable file, and lines without "=", count as no entries.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::string_view kPreferencesFileName = "preferences.dat";

class Preferences {
public:
    static Preferences load(const std::filesystem::path& folder);
    // Replaces the file in one step (nothing is written while there are no entries and no
    // file); throws FileError.
    void save(const std::filesystem::path& folder) const;

    std::optional<std::string> value(std::string_view key) const;
    // A boolean stored as "-1" or "0", read like the other settings files' booleans.
    bool flag(std::string_view key, bool fallback) const;
    // Sets (or adds, at the end) one entry. Line breaks in the value become blanks.
    void set(std::string_view key, std::string_view value);
    void setFlag(std::string_view key, bool on);
    void remove(std::string_view key);

    // A list kept as key.1, key.2, ... in order; setting one replaces every old entry.
    std::vector<std::string> list(std::string_view key) const;
    void setList(std::string_view key, const std::vector<std::string>& values);

    const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, std::string>> m_entries;
};
