// The "Recent reports" list: the last eight reports opened or saved, newest first, kept in the
// preferences as "recent.1" ... "recent.8".
#pragma once

#include "settings/preferences.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class RecentReports {
public:
    static constexpr std::size_t kMaxEntries = 8;

    // `changed` runs after every change of the list, so that the caller can store it at once.
    RecentReports(Preferences& preferences, std::function<void()> changed);

    std::vector<std::string> paths() const;
    // Puts a report first; an entry for the same file moves up instead of appearing twice.
    void add(const std::string& path);
    void remove(const std::string& path);

    // The absolute, normalised form entries are kept in, so that "./a.sitemap" and
    // "/home/x/a.sitemap" are one entry.
    static std::string normalised(const std::string& path);

private:
    void store(const std::vector<std::string>& paths);

    Preferences& m_preferences;
    std::function<void()> m_changed;
};
