// Feeds arbitrary bytes to the readers of the settings files; the first byte picks the file.
// Loading must never fail, must leave every value inside its range, and what was loaded must
// survive a save and a second load unchanged.

#include <cstddef>
#include <cstdint>
#include <set>

#include "settings/preferences.h"
#include "settings/settingsfiles.h"
#include "settings/sitemaprules.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using S = ProjectSettings;

// Every index must lie inside the table it selects, each count inside its minimum and maximum, and
// the custom user agent must be a single non-empty line, whatever bytes were loaded.
void checkRanges(const ProjectSettings& s)
{
    FUZZ_CHECK(s.connectionsIndex >= 0 && s.connectionsIndex < static_cast<int>(S::kConnectionEntries.size()));
    FUZZ_CHECK(s.httpVersionIndex >= 0 && s.httpVersionIndex < static_cast<int>(kHttpVersionEntries.size()));
    FUZZ_CHECK(s.userAgentPreset >= 0 && s.userAgentPreset < static_cast<int>(kUserAgentPresets.size()));
    FUZZ_CHECK(s.maxRedirections >= S::kMinMaxRedirections && s.maxRedirections <= S::kMaxMaxRedirections);
    FUZZ_CHECK(s.timeoutSeconds >= S::kMinTimeoutSeconds && s.timeoutSeconds <= S::kMaxTimeoutSeconds);
    FUZZ_CHECK(!s.customUserAgent.empty());
    FUZZ_CHECK(s.customUserAgent.find_first_of("\r\n") == std::string::npos);
}

// Compares the fields carried by the settings files, the reserved ones included, so a load, save
// and reload must keep even values the program does not use.
bool sameFileSettings(const ProjectSettings& a, const ProjectSettings& b)
{
    return a.connectionsIndex == b.connectionsIndex && a.httpVersionIndex == b.httpVersionIndex
        && a.userAgentPreset == b.userAgentPreset && a.customUserAgentOn == b.customUserAgentOn
        && a.customUserAgent == b.customUserAgent && a.reserved == b.reserved && a.maxRedirections == b.maxRedirections
        && a.timeoutSeconds == b.timeoutSeconds && a.reservedList == b.reservedList;
}

// settings.dat and filter.dat are read together; either one alone is the fuzzed file.
void settingsFiles(std::string_view fileName, std::string_view bytes)
{
    // The folder is shared by all runs; holdOnly clears it first, so the other file of the pair is
    // absent and a previous input leaves nothing behind.
    const FuzzFolder& folder = FuzzFolder::instance();
    folder.holdOnly(fileName, bytes);
    // A fresh ProjectSettings for each load, so no value from an earlier input can mask a value
    // the reader failed to set.
    ProjectSettings loaded;
    loadSettingsFiles(loaded, folder.path());
    checkRanges(loaded);
    ProjectSettings saved = loaded;
    // A default geometry is passed because this target checks only the settings fields.
    saveSettingsFiles(saved, RawHeaderGeometry{}, folder.path());
    FUZZ_CHECK(sameFileSettings(saved, loaded)); // nothing left to normalise after a load
    ProjectSettings reloaded;
    loadSettingsFiles(reloaded, folder.path());
    // The reload must give back what the first load gave, so the save has to write every compared
    // field in a form the reader takes unchanged.
    FUZZ_CHECK(sameFileSettings(reloaded, loaded));
}

// Whatever bytes the file holds, the loaded width and height are at least kMinSize, and saving
// then loading gives an equal geometry.
void rawHeaderFile(std::string_view bytes)
{
    const FuzzFolder& folder = FuzzFolder::instance();
    folder.holdOnly(kRawHeaderFileName, bytes);
    const RawHeaderGeometry loaded = loadRawHeaderGeometry(folder.path());
    FUZZ_CHECK(loaded.width >= RawHeaderGeometry::kMinSize && loaded.height >= RawHeaderGeometry::kMinSize);
    saveRawHeaderGeometry(loaded, folder.path());
    FUZZ_CHECK(loadRawHeaderGeometry(folder.path()) == loaded);
}

void preferencesFile(std::string_view bytes)
{
    const FuzzFolder& folder = FuzzFolder::instance();
    folder.holdOnly(kPreferencesFileName, bytes);
    Preferences loaded = Preferences::load(folder.path());
    std::set<std::string> keys;
    for (const auto& [key, value] : loaded.entries()) {
        // Keys are non-empty and free of "=", CR and LF, and values free of CR and LF, so a saved
        // line can be split back into the same key and value.
        FUZZ_CHECK(!key.empty() && key.find_first_of("=\r\n") == std::string::npos);
        FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
        // A false second member from insert means the same key appeared twice in entries.
        FUZZ_CHECK(keys.insert(key).second);
        FUZZ_CHECK(loaded.value(key) == value);
    }
    (void)loaded.list("recent");
    loaded.save(folder.path());
    FUZZ_CHECK(Preferences::load(folder.path()).entries() == loaded.entries());

    // Sitemap rules read from the preferences, written back into the same object and read again
    // must compare equal.
    const SitemapRules rules = readSitemapRules(loaded);
    writeSitemapRules(rules, loaded);
    FUZZ_CHECK(readSitemapRules(loaded) == rules);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte only chooses the file; the rest is its content.
    const std::string_view bytes = fuzzText(data + 1, size - 1);
    // The choice is the byte modulo 4: 0x05 gives 1, the filter file, and 3, 7 or 0xFF fall to the
    // preferences file.
    switch (data[0] % 4) {
    case 0: settingsFiles(kSettingsFileName, bytes); break;
    case 1: settingsFiles(kFilterFileName, bytes); break;
    case 2: rawHeaderFile(bytes); break;
    default: preferencesFile(bytes); break;
    }
    return 0;
}
