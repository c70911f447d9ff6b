/*
 * Turns the stored list positions of ProjectSettings into the working values the crawl uses, and
 * builds the status-bar summary from them. Each getter reads its table through clampIndex, so a
 * position that is out of range picks the nearest entry. clampToRanges writes the same limits back
 * into the fields.
 */
#include "settings/projectsettings.h"

#include <algorithm>

namespace {

// Limits a table position to 0..size-1. For example, 15 in a 12-entry table becomes 11, and -2
// becomes 0.
int clampIndex(int index, size_t size)
{
    return std::clamp(index, 0, static_cast<int>(size) - 1);
}

} // namespace

std::string settingsSummary(int connections, std::string_view httpVersion, int timeoutSeconds,
                            std::string_view userAgent)
{
    std::string text = "Using " + std::to_string(connections) + " streams; ";
    text += "HTTP version: ";
    text += httpVersion;
    text += "; Timeout: " + std::to_string(timeoutSeconds) + "sec; ";
    text += "User Agent: ";
    text += userAgent;
    text += "; ";
    return text;
}

std::vector<std::string> ProjectSettings::defaultReservedList()
{
    std::vector<std::string> list(kReservedListLines);
    list[2] = "2.5";
    return list;
}

int ProjectSettings::connections() const
{
    // The default position 7 gives 20. A stored 99 clamps to 11 and gives 40.
    return kConnectionEntries[static_cast<size_t>(clampIndex(connectionsIndex, kConnectionEntries.size()))];
}

std::string ProjectSettings::httpVersion() const
{
    // Only a clamped position of 1 means "1.1". For example, 5 clamps to 1 and gives "1.1", while
    // -3 clamps to 0 and gives "1.0".
    return clampIndex(httpVersionIndex, kHttpVersionEntries.size()) == 1 ? "1.1" : "1.0";
}

std::string_view ProjectSettings::presetUserAgent() const
{
    return kUserAgentPresets[static_cast<size_t>(clampIndex(userAgentPreset, kUserAgentPresets.size()))].text;
}

std::string ProjectSettings::userAgent() const
{
    return customUserAgentOn ? customUserAgent : std::string(presetUserAgent());
}

WorkingSettings ProjectSettings::working() const
{
    return WorkingSettings{connections(), httpVersion(), userAgent()};
}

std::string ProjectSettings::summary() const
{
    return settingsSummary(connections(), httpVersion(), timeoutSeconds, userAgent());
}

void ProjectSettings::clampToRanges()
{
    connectionsIndex = clampIndex(connectionsIndex, kConnectionEntries.size());
    httpVersionIndex = clampIndex(httpVersionIndex, kHttpVersionEntries.size());
    userAgentPreset = clampIndex(userAgentPreset, kUserAgentPresets.size());
    maxRedirections = std::clamp(maxRedirections, kMinMaxRedirections, kMaxMaxRedirections);
    timeoutSeconds = std::clamp(timeoutSeconds, kMinTimeoutSeconds, kMaxTimeoutSeconds);
    maxLength = std::clamp(maxLength, kMinMaxLength, kMaxMaxLength);
}
