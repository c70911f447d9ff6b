/*
 * Reads and writes the key=value lines of the preferences file, keeping the entries as an ordered
 * vector of pairs that value, set and remove search one by one. Lists are spread over numbered
 * keys built by listKey, and list and setList walk those keys from 1 up to the first missing one.
 */
#include "settings/preferences.h"

#include "base/atomicfile.h"
#include "base/textlines.h"
#include "settings/settingsfiles.h"

#include <algorithm>

namespace {

// "recent" and 2 give "recent.2".
std::string listKey(std::string_view key, std::size_t number)
{
    std::string name(key);
    name.push_back('.');
    name.append(std::to_string(number));
    return name;
}

} // namespace

Preferences Preferences::load(const std::filesystem::path& folder)
{
    Preferences preferences;
    std::vector<std::string> lines;
    try {
        lines = loadListFromFile(folder / kPreferencesFileName);
    } catch (const FileError&) {
        return preferences;
    }
    for (const std::string& line : lines) {
        // Splits at the first '=', so a value may itself hold '='; a line starting with '=' has no
        // key and is skipped. Going through set, a key met twice keeps its first position and its
        // last value.
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        preferences.set(std::string_view(line).substr(0, equals), std::string_view(line).substr(equals + 1));
    }
    return preferences;
}

void Preferences::save(const std::filesystem::path& folder) const
{
    // Until something is set, the settings folder holds only what older versions wrote.
    std::error_code ec;
    // An error while checking counts as no file. With no entries but an existing file, an empty
    // file is written, so removed entries do not come back on the next load.
    if (m_entries.empty() && !std::filesystem::exists(folder / kPreferencesFileName, ec))
        return;
    std::vector<std::string> lines;
    lines.reserve(m_entries.size());
    for (const auto& [key, value] : m_entries)
        lines.push_back(key + "=" + value);
    saveListToFile(lines, folder / kPreferencesFileName);
}

std::optional<std::string> Preferences::value(std::string_view key) const
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [key](const auto& e) { return e.first == key; });
    if (it == m_entries.end())
        return std::nullopt;
    return it->second;
}

bool Preferences::flag(std::string_view key, bool fallback) const
{
    const auto text = value(key);
    // A value parseBoolText does not accept gives the fallback, just like a missing key.
    return text ? parseBoolText(*text).value_or(fallback) : fallback;
}

void Preferences::set(std::string_view key, std::string_view value)
{
    std::string text(value);
    // Each value must stay on one line of the file, or it would read back as several entries.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [key](const auto& e) { return e.first == key; });
    if (it != m_entries.end())
        it->second = std::move(text);
    else
        m_entries.emplace_back(std::string(key), std::move(text));
}

void Preferences::setFlag(std::string_view key, bool on)
{
    set(key, boolText(on));
}

void Preferences::remove(std::string_view key)
{
    std::erase_if(m_entries, [key](const auto& e) { return e.first == key; });
}

std::vector<std::string> Preferences::list(std::string_view key) const
{
    std::vector<std::string> values;
    // Stops at the first missing number: with recent.1 and recent.3 set, only recent.1 is
    // returned.
    for (std::size_t number = 1;; ++number) {
        auto item = value(listKey(key, number));
        if (!item)
            return values;
        values.push_back(std::move(*item));
    }
}

void Preferences::setList(std::string_view key, const std::vector<std::string>& values)
{
    // Old entries go from key.1 up to the first gap, then the new ones are added at the end of the
    // order; numbers beyond a gap stay in place.
    for (std::size_t number = 1; value(listKey(key, number)); ++number)
        remove(listKey(key, number));
    for (std::size_t i = 0; i < values.size(); ++i)
        set(listKey(key, i + 1), values[i]);
}
