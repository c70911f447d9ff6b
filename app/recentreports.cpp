/*
 * Keeps the recent-report list in Preferences under one key, newest first, holding at most
 * kMaxEntries paths. Entries are normalised to absolute paths, so one file reached through
 * different relative forms makes a single entry. Every change goes through store, which writes and
 * calls the changed callback only when the list really differs from what is stored.
 */
#include "app/recentreports.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kListKey = "recent";

} // namespace

RecentReports::RecentReports(Preferences& preferences, std::function<void()> changed)
    : m_preferences(preferences)
    , m_changed(std::move(changed))
{}

std::string RecentReports::normalised(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // If absolute fails, the path is kept as given; otherwise "a/../r.sitemap" read from /work
    // becomes "/work/r.sitemap".
    return ec ? path : absolute.lexically_normal().string();
}

std::vector<std::string> RecentReports::paths() const
{
    std::vector<std::string> paths = m_preferences.list(kListKey);
    // A hand-edited file may hold more, or blank entries.
    std::erase_if(paths, [](const std::string& path) { return path.empty(); });
    if (paths.size() > kMaxEntries)
        paths.resize(kMaxEntries);
    return paths;
}

void RecentReports::add(const std::string& path)
{
    const std::string entry = normalised(path);
    std::vector<std::string> paths = this->paths();
    // Removing before inserting moves an entry already listed to the top instead of listing it
    // twice.
    std::erase(paths, entry);
    paths.insert(paths.begin(), entry);
    if (paths.size() > kMaxEntries)
        paths.resize(kMaxEntries);
    store(paths);
}

void RecentReports::remove(const std::string& path)
{
    const std::string entry = normalised(path);
    std::vector<std::string> paths = this->paths();
    // When nothing matches, nothing is written and the callback is not called.
    if (std::erase(paths, entry) == 0)
        return;
    store(paths);
}

void RecentReports::store(const std::vector<std::string>& paths)
{
    // The comparison is against the raw stored list, so a write also drops blank or surplus
    // entries that a hand-edited file held.
    if (paths == m_preferences.list(kListKey))
        return;
    m_preferences.setList(kListKey, paths);
    if (m_changed)
        m_changed();
}
