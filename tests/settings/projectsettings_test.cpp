/*
 * Tests ProjectSettings: the fixed table of user-agent presets, the choice between a preset and
 * custom text for the user agent, the summary line, and how out-of-range positions are handled.
 * The accessors connections(), httpVersion() and userAgent() turn stored positions into values and
 * use the nearest table entry when a position lies outside its table. clampToRanges() writes the
 * corrected positions and limits back into the fields themselves.
 */
#include "settings/projectsettings.h"

#include <gtest/gtest.h>

namespace {

TEST(ProjectSettings, PresetTableNamesAndCrawlerTexts)
{
    const std::string_view names[] = {"Mozilla/3.0 (compatible)",
                                      "Google",
                                      "Google Bot",
                                      "Bing",
                                      "Opera Windows",
                                      "Opera Linux",
                                      "Safari",
                                      "IE11",
                                      "IE10",
                                      "IE9",
                                      "IE8",
                                      "Firefox",
                                      "Chrome",
                                      "YandexBot",
                                      "YahooBot"};
    // ASSERT stops the test here on a size mismatch, so the loop below never indexes past either
    // table.
    ASSERT_EQ(std::size(names), kUserAgentPresets.size());
    for (size_t i = 0; i < kUserAgentPresets.size(); ++i)
        EXPECT_EQ(kUserAgentPresets[i].name, names[i]) << "entry " << i;

    // Checks only the crawler entries' exact texts, selected by their position in the table.
    struct Case {
        size_t entry;
        std::string_view text;
    } const crawlers[] = {
        {1, "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)"},
        {2, "Googlebot/2.1 (+http://www.google.com/bot.html)"},
        {3, "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)"},
        {13, "Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)"},
        {14, "Mozilla/5.0 (compatible; Yahoo! Slurp; http://help.yahoo.com/help/us/ysearch/slurp)"},
    };
    for (const Case& c : crawlers)
        EXPECT_EQ(kUserAgentPresets[c.entry].text, c.text) << "entry " << c.entry;
}

TEST(ProjectSettings, UserAgentFollowsTheCustomCheckBox)
{
    ProjectSettings settings;
    settings.userAgentPreset = 9; // "IE9"
    settings.customUserAgentOn = false;
    // With custom off, the text comes from the preset table at the stored position.
    EXPECT_EQ(settings.userAgent(), "Mozilla/5.0 (Windows; U; MSIE 9.0; WIndows NT 9.0; en-US))");
    settings.customUserAgentOn = true;
    settings.customUserAgent = "Custom";
    EXPECT_EQ(settings.userAgent(), "Custom");
    // presetUserAgent() always gives the preset's text, whatever the custom switch says.
    EXPECT_EQ(settings.presetUserAgent(), kUserAgentPresets[9].text);

    // working() gathers the resolved values in one struct: the default 20 connections, HTTP 1.1
    // and the custom text now in effect.
    const WorkingSettings working = settings.working();
    EXPECT_EQ(working.connections, 20);
    EXPECT_EQ(working.httpVersion, "1.1");
    EXPECT_EQ(working.userAgent, "Custom");
}

TEST(ProjectSettings, SummaryText)
{
    // Each part ends with "; ", the user agent included, and semicolons inside the user agent are
    // copied as they are.
    EXPECT_EQ(settingsSummary(40, "1.0", 180, "A; B"),
              "Using 40 streams; HTTP version: 1.0; Timeout: 180sec; User Agent: A; B; ");
    EXPECT_EQ(settingsSummary(20, "1.1", 30, ""),
              "Using 20 streams; HTTP version: 1.1; Timeout: 30sec; User Agent: ; ");
}

// A report or a hand-edited model may carry any position; the working values never index past
// a table.
TEST(ProjectSettings, OutOfRangePositionsGiveNearestEntry)
{
    ProjectSettings settings;
    settings.customUserAgentOn = false;
    settings.connectionsIndex = 99;
    settings.httpVersionIndex = 7;
    settings.userAgentPreset = -3;
    // Position 99 gives the last connection count, 40, and position 7 gives the last HTTP version,
    // "1.1". Preset -3 gives the first preset.
    EXPECT_EQ(settings.connections(), 40);
    EXPECT_EQ(settings.httpVersion(), "1.1");
    EXPECT_EQ(settings.userAgent(), "Mozilla/3.0 (compatible)");
    settings.connectionsIndex = -1;
    settings.httpVersionIndex = -1;
    // Negative positions give the first entries: 1 connection and HTTP "1.0".
    EXPECT_EQ(settings.connections(), 1);
    EXPECT_EQ(settings.httpVersion(), "1.0");

    settings.maxRedirections = 0;
    settings.timeoutSeconds = 1000;
    settings.maxLength = 5;
    // Clamping writes the nearest allowed values into the fields: the three positions become 0, 0
    // redirections rises to 1, 1000 seconds falls to 180 and a maximum length of 5 rises to 10.
    settings.clampToRanges();
    EXPECT_EQ(settings.connectionsIndex, 0);
    EXPECT_EQ(settings.httpVersionIndex, 0);
    EXPECT_EQ(settings.userAgentPreset, 0);
    EXPECT_EQ(settings.maxRedirections, 1);
    EXPECT_EQ(settings.timeoutSeconds, 180);
    EXPECT_EQ(settings.maxLength, 10);
}

} // namespace
