/*
 * Reads and writes the four sitemap rules through one table that pairs each preferences key with a
 * member of SitemapRules, so reading and writing visit the same keys.
 */
#include "settings/sitemaprules.h"

#include "settings/preferences.h"

#include <array>
#include <utility>

namespace {

std::array<std::pair<std::string_view, bool SitemapRules::*>, 4> ruleKeys()
{
    return {{
        {kLastModifiedFromServerKey, &SitemapRules::lastModifiedFromServer},
        {kObeyRobotsKey, &SitemapRules::obeyRobots},
        {kSkipNoindexKey, &SitemapRules::skipNoindex},
        {kSkipNoncanonicalKey, &SitemapRules::skipNoncanonical},
    }};
}

} // namespace

SitemapRules readSitemapRules(const Preferences& preferences)
{
    SitemapRules rules;
    for (const auto& [key, field] : ruleKeys())
        rules.*field = preferences.flag(key, false);
    return rules;
}

void writeSitemapRules(const SitemapRules& rules, Preferences& preferences)
{
    for (const auto& [key, field] : ruleKeys()) {
        // A rule that is off deletes its key instead of storing false, and reading it back still
        // gives false through the default.
        if (rules.*field)
            preferences.setFlag(key, true);
        else
            preferences.remove(key);
    }
}
