/*
 * Converts ProjectSettings and the raw-header geometry to and from the line lists of the three
 * settings files, which are read and written through loadListFromFile and saveListToFile. Each
 * value is read by its line number with its own fallback, so one bad line never spoils the rest.
 * Saving tries every file and rethrows the first FileError, and confirmSettings chains a save with
 * a load.
 */
#include "settings/settingsfiles.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <system_error>

#include "base/asciitext.h"
#include "base/textlines.h"

namespace fs = std::filesystem;

namespace {

// Line `number` (counted from 1) of a file, when the file has that many lines.
const std::string* lineAt(const std::vector<std::string>& lines, size_t number)
{
    // Line numbers are one-based, so number 1 reads lines[0]. In an eight-line file, number 8
    // gives lines[7] and number 9 gives nullptr.
    return number <= lines.size() ? &lines[number - 1] : nullptr;
}

int intLine(const std::vector<std::string>& lines, size_t number, int fallback)
{
    const std::string* line = lineAt(lines, number);
    if (line == nullptr)
        return fallback;
    // A line that is present but cannot be parsed, such as "abc" or an empty one, also gives the
    // fallback.
    return parseIntText(*line).value_or(fallback);
}

int rangedLine(const std::vector<std::string>& lines, size_t number, int fallback, int low, int high)
{
    // Parsed values are then clamped. For example, "500" on the redirections line becomes 100, and
    // "0" on the time-out line becomes 1.
    return std::clamp(intLine(lines, number, fallback), low, high);
}

bool boolLine(const std::vector<std::string>& lines, size_t number, bool fallback)
{
    const std::string* line = lineAt(lines, number);
    if (line == nullptr)
        return fallback;
    return parseBoolText(*line).value_or(fallback);
}

// A settings file that exists but cannot be read counts as one without lines: every value then
// takes its default, and the next save writes the file anew.
std::vector<std::string> readLinesOrNothing(const fs::path& path)
{
    try {
        return loadListFromFile(path);
    } catch (const FileError&) {
        return {};
    }
}

bool fileExists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// An empty custom text would send no User-Agent at all; the program's own name takes its place
// and the preset is used instead.
void normaliseCustomUserAgent(ProjectSettings& settings)
{
    // Line breaks are removed first, so a text made only of them also counts as empty.
    std::erase_if(settings.customUserAgent, [](char c) { return c == '\r' || c == '\n'; });
    if (settings.customUserAgent.empty()) {
        settings.customUserAgentOn = false;
        settings.customUserAgent = std::string(kDefaultCustomUserAgent);
    }
}

} // namespace

std::string boolText(bool value)
{
    return value ? "-1" : "0";
}

std::optional<bool> parseBoolText(std::string_view text)
{
    text = trimSpacesAndTabs(text);
    if (equalsNoCase(text, "true"))
        return true;
    if (equalsNoCase(text, "false"))
        return false;
    if (const std::optional<int> number = parseIntText(text))
        return *number != 0;
    return std::nullopt;
}

std::optional<int> parseIntText(std::string_view text)
{
    text = trimSpacesAndTabs(text);
    // from_chars takes a "-" but no "+"; a "+" must not let a second sign through.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "12px", and result_out_of_range rejects a number
    // like "99999999999".
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string> settingsFileLines(const ProjectSettings& settings)
{
    // Clamping a copy leaves the caller's values unchanged while the file receives only in-range
    // numbers. The order of the lines below must match the numbers applySettingsFileLines reads.
    ProjectSettings ranged = settings;
    ranged.clampToRanges();
    return {
        std::to_string(ranged.connectionsIndex),
        std::to_string(ranged.httpVersionIndex),
        std::to_string(ranged.userAgentPreset),
        boolText(ranged.customUserAgentOn),
        ranged.customUserAgent,
        std::to_string(ranged.reserved),
        std::to_string(ranged.maxRedirections),
        std::to_string(ranged.timeoutSeconds),
    };
}

void applySettingsFileLines(ProjectSettings& settings, const std::vector<std::string>& lines)
{
    using S = ProjectSettings;
    settings.connectionsIndex
        = rangedLine(lines, 1, S::kDefaultConnectionsIndex, 0, static_cast<int>(S::kConnectionEntries.size()) - 1);
    settings.httpVersionIndex
        = rangedLine(lines, 2, S::kDefaultHttpVersionIndex, 0, static_cast<int>(kHttpVersionEntries.size()) - 1);
    settings.userAgentPreset
        = rangedLine(lines, 3, S::kDefaultUserAgentPreset, 0, static_cast<int>(kUserAgentPresets.size()) - 1);
    settings.customUserAgentOn = boolLine(lines, 4, true);
    const std::string* custom = lineAt(lines, 5);
    settings.customUserAgent = custom != nullptr ? *custom : std::string(kDefaultCustomUserAgent);
    normaliseCustomUserAgent(settings);
    settings.reserved = intLine(lines, 6, 0);
    settings.maxRedirections
        = rangedLine(lines, 7, S::kDefaultMaxRedirections, S::kMinMaxRedirections, S::kMaxMaxRedirections);
    settings.timeoutSeconds
        = rangedLine(lines, 8, S::kDefaultTimeoutSeconds, S::kMinTimeoutSeconds, S::kMaxTimeoutSeconds);
}

void loadSettingsFiles(ProjectSettings& settings, const fs::path& folder)
{
    const fs::path filterPath = folder / kFilterFileName;
    if (fileExists(filterPath)) {
        try {
            // The list is replaced only after a full read. A missing filter.dat keeps the list
            // already held.
            settings.reservedList = loadListFromFile(filterPath);
        } catch (const FileError&) {
            // Unreadable: the list already held is the best there is, and is what gets saved.
        }
    }

    const fs::path settingsPath = folder / kSettingsFileName;
    // Only this case skips the line parsing. A settings.dat that exists but cannot be read gives
    // every line its fallback instead, so max redirections and the time-out also return to their
    // defaults.
    if (!fileExists(settingsPath)) {
        settings.connectionsIndex = ProjectSettings::kDefaultConnectionsIndex;
        settings.httpVersionIndex = ProjectSettings::kDefaultHttpVersionIndex;
        settings.reserved = 0;
        settings.userAgentPreset = ProjectSettings::kDefaultUserAgentPreset;
        settings.customUserAgentOn = true;
        settings.customUserAgent = std::string(kDefaultCustomUserAgent);
        return;
    }
    applySettingsFileLines(settings, readLinesOrNothing(settingsPath));
}

void saveSettingsFiles(ProjectSettings& settings, const RawHeaderGeometry& rawHeader, const fs::path& folder)
{
    // Normalising changes the caller's settings, not just the written text, so the model matches
    // what settings.dat will hold.
    normaliseCustomUserAgent(settings);

    // One unwritable file should not keep the others from being saved.
    std::exception_ptr firstError;
    // Only FileError is collected. Any other exception leaves at once and skips the files not yet
    // tried.
    const auto attempt = [&firstError](auto&& save) {
        try {
            save();
        } catch (const FileError&) {
            if (!firstError)
                firstError = std::current_exception();
        }
    };
    attempt([&] { saveListToFile(settingsFileLines(settings), folder / kSettingsFileName); });
    attempt([&] { saveListToFile(settings.reservedList, folder / kFilterFileName); });
    attempt([&] { saveRawHeaderGeometry(rawHeader, folder); });
    if (firstError)
        std::rethrow_exception(firstError);
}

void confirmSettings(ProjectSettings& settings, const RawHeaderGeometry& rawHeader, const fs::path& folder)
{
    // When saving throws, loading is skipped and the model keeps the typed values unclamped.
    saveSettingsFiles(settings, rawHeader, folder);
    loadSettingsFiles(settings, folder);
}

RawHeaderGeometry loadRawHeaderGeometry(const fs::path& folder)
{
    RawHeaderGeometry geometry;
    const fs::path path = folder / kRawHeaderFileName;
    if (!fileExists(path))
        return geometry;
    const std::vector<std::string> lines = readLinesOrNothing(path);
    geometry.left = intLine(lines, 1, geometry.left);
    geometry.top = intLine(lines, 2, geometry.top);
    // For example, a stored width of 150 becomes 200, while a bad line keeps 379, which is already
    // above the minimum.
    geometry.width = std::max(intLine(lines, 3, geometry.width), RawHeaderGeometry::kMinSize);
    geometry.height = std::max(intLine(lines, 4, geometry.height), RawHeaderGeometry::kMinSize);
    geometry.shown = boolLine(lines, 5, geometry.shown);
    return geometry;
}

void saveRawHeaderGeometry(const RawHeaderGeometry& geometry, const fs::path& folder)
{
    saveListToFile({std::to_string(geometry.left), std::to_string(geometry.top), std::to_string(geometry.width),
                    std::to_string(geometry.height), boolText(geometry.shown)},
                   folder / kRawHeaderFileName);
}
