// robots.txt as RFC 9309 reads it: the rules of the group that names the crawler's product
// token (every such group combined), else those of the "*" groups; the longest matching
// pattern decides, an Allow winning a tie; "*" stands for any run of characters and a final
// "$" anchors a pattern at the end of the path. Paths compare exactly, letter case included,
// after both sides are brought to one percent-encoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A robots.txt is read this far and no further; the protocol asks crawlers to read at least
// 500 KiB.
inline constexpr std::size_t kRobotsReadLimit = 500 * 1024;

// The product token a crawler with this User-Agent answers to in robots.txt: the leading
// letters, "-" and "_" of its first product ("Tarnwick v1.3" -> "Tarnwick",
// "Mozilla/5.0 (compatible; ...)" -> "Mozilla"). Empty when the text starts otherwise.
std::string robotsProductToken(std::string_view userAgent);

// The key one robots.txt serves: scheme, "://", host and port, letter case folded and a
// default port (80 for http, 443 for https) left out. Empty for a text without "://".
std::string robotsOriginOf(std::string_view url);

// What a URL is matched as: its path and query (without the fragment; "/" when it has no
// path), percent-encoded like the patterns.
std::string robotsPathOf(std::string_view url);

// One percent-encoding for patterns and paths: "%XX" of an unreserved character decoded,
// every other "%XX" with upper-case hex digits, bytes outside printable ASCII encoded.
std::string normalizeRobotsPath(std::string_view text);

class RobotsRules {
public:
    // Everything allowed: a robots.txt that is missing (4xx) or unavailable.
    static RobotsRules allowAll() { return RobotsRules(); }
    // Nothing allowed: a robots.txt that could not be reached (5xx, no connection, time-out).
    static RobotsRules disallowAll();
    // The rules in `text` that apply to `productToken`.
    static RobotsRules parse(std::string_view text, std::string_view productToken);

    // Whether a path (as robotsPathOf gives it) may be requested. "/robots.txt" always may.
    bool allows(std::string_view path) const;

    std::size_t ruleCount() const { return m_rules.size(); }

private:
    struct Rule {
        std::string pattern; // normalized, without a final "$"
        bool anchored = false;
        bool allow = false;
        std::size_t length = 0; // the pattern's octets as written, "$" included
    };

    std::vector<Rule> m_rules;
};
