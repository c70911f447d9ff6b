/*
 * Reads robots.txt into Allow and Disallow rules for one product token and answers whether a path
 * may be requested. Patterns and request paths both pass through normalizeRobotsPath, so
 * differences in percent-encoding never decide a match. robotsOriginOf and robotsPathOf turn a URL
 * into the key a rule set is stored under and the path it is matched against. parse collects rules
 * for the token and for "*" separately and returns one set; allows picks the longest matching
 * rule.
 */
#include "crawl/robotstxt.h"

#include "base/asciitext.h"
#include "base/textlines.h"
#include "crawl/urisplit.h"

namespace {

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

std::string_view leadingIdentifier(std::string_view text)
{
    std::size_t end = 0;
    // Stops at the first character other than a letter, "-" or "_", so "Tarnwick/1.0" yields
    // "Tarnwick" and "5x" yields an empty token.
    while (end < text.size() && isIdentifierChar(text[end]))
        ++end;
    return text.substr(0, end);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // -1 marks a non-hex character; normalizeRobotsPath then copies the "%" as a plain byte.
    return -1;
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

void appendEscaped(std::string& out, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

// Whether `pattern` matches the start of `text` (all of it when anchored). "*" matches any run;
// on a mismatch the last "*" takes one more character, which is enough for patterns made of
// literals and stars.
bool patternMatches(std::string_view pattern, bool anchored, std::string_view text)
{
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starText = 0;
    // Example: "/a*b" against "/axxb": "/" and "a" match, "*" is noted at t=2, "b" misses "x"
    // twice and each miss restarts one character later, then "b" matches and the pattern is used
    // up.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starText = t;
            continue;
        }
        if (p == pattern.size() && !anchored)
            return true;
        if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
            continue;
        }
        if (star == std::string_view::npos)
            return false;
        // Backtrack: the star's run grows by one character and matching resumes right after the
        // star.
        p = star + 1;
        t = ++starText;
    }
    // The text is used up; only trailing stars may remain, since they match an empty run.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A line's record: the field name before the first ":" and the value after it, both without
// surrounding blanks, with any "#" comment removed first.
bool splitRecord(std::string_view line, std::string_view& name, std::string_view& value)
{
    const auto hash = line.find('#');
    if (hash != std::string_view::npos)
        line = line.substr(0, hash);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    name = trimSpacesAndTabs(line.substr(0, colon));
    value = trimSpacesAndTabs(line.substr(colon + 1));
    return true;
}

} // namespace

std::string robotsProductToken(std::string_view userAgent)
{
    return std::string(leadingIdentifier(trimBlanks(userAgent)));
}

std::string robotsOriginOf(std::string_view url)
{
    const auto separator = url.find("://");
    if (separator == std::string_view::npos)
        return {};
    const std::string scheme = asciiLower(url.substr(0, separator));
    std::string authority = asciiLower(uriAuthority(url));
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        const std::string_view port = std::string_view(authority).substr(colon + 1);
        if (port.empty() || (scheme == "http" && port == "80") || (scheme == "https" && port == "443"))
            authority.erase(colon);
    }
    return scheme + "://" + authority;
}

std::string robotsPathOf(std::string_view url)
{
    const auto separator = url.find("://");
    const std::size_t from = separator == std::string_view::npos ? 0 : separator + 3;
    auto start = findFirstOf<'/', '?', '#'>(url, from);
    std::string_view rest = start == std::string_view::npos ? std::string_view() : url.substr(start);
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    if (rest.empty() || rest.front() != '/')
        return normalizeRobotsPath("/" + std::string(rest));
    return normalizeRobotsPath(rest);
}

std::string normalizeRobotsPath(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A "%" needs two following characters to be an escape; a shorter tail is copied as it is.
        if (byte == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                const auto decoded = static_cast<unsigned char>(high * 16 + low);
                // "%41" becomes "A", while "%2f" stays encoded as "%2F".
                if (isUnreserved(decoded))
                    out.push_back(static_cast<char>(decoded));
                else
                    appendEscaped(out, decoded);
                i += 2;
                continue;
            }
        }
        // Spaces, control bytes and bytes from 0x7F up are encoded, so a raw byte and its escape
        // compare equal.
        if (byte <= 0x20 || byte >= 0x7F)
            appendEscaped(out, byte);
        else
            out.push_back(static_cast<char>(byte));
    }
    return out;
}

RobotsRules RobotsRules::disallowAll()
{
    RobotsRules rules;
    rules.m_rules.push_back(Rule{"/", false, false, 1});
    return rules;
}

RobotsRules RobotsRules::parse(std::string_view text, std::string_view productToken)
{
    if (text.size() > kRobotsReadLimit)
        text = text.substr(0, kRobotsReadLimit);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    // Groups are read one after the other: a run of user-agent lines opens a group, the rules
    // after it belong to it. Only whether the group names us or "*" matters.
    RobotsRules named;
    RobotsRules anyone;
    bool namedFound = false;
    bool groupNamesUs = false;
    bool groupNamesAnyone = false;
    bool groupHasRules = false;
    bool inGroup = false;

    LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line)) {
        std::string_view name;
        std::string_view value;
        if (!splitRecord(line, name, value))
            continue;
        if (equalsNoCase(name, "user-agent")) {
            // A user-agent line that follows rules opens a new group; consecutive user-agent lines
            // add names to the same group.
            if (!inGroup || groupHasRules) {
                groupNamesUs = false;
                groupNamesAnyone = false;
                groupHasRules = false;
                inGroup = true;
            }
            if (value == "*") {
                groupNamesAnyone = true;
            } else {
                // Only the identifier part of the value is compared, so "Tarnwick/2.0" names the
                // token "Tarnwick".
                const std::string_view agent = leadingIdentifier(value);
                if (!agent.empty() && equalsNoCase(agent, productToken)) {
                    groupNamesUs = true;
                    namedFound = true;
                }
            }
            continue;
        }
        const bool allow = equalsNoCase(name, "allow");
        if (!allow && !equalsNoCase(name, "disallow"))
            continue; // sitemap, crawl-delay and unknown records leave the group open
        if (!inGroup)
            continue;
        groupHasRules = true;
        // An empty pattern matches nothing: "Disallow:" alone allows everything.
        if (value.empty() || (!groupNamesUs && !groupNamesAnyone))
            continue;
        std::string pattern(value);
        // A pattern without a leading "/" or "*" is read as starting at the root.
        if (pattern.front() != '/' && pattern.front() != '*')
            pattern.insert(pattern.begin(), '/');
        Rule rule;
        // The length is taken before the "$" is removed, so "Disallow: private$" gives pattern
        // "/private", length 9, anchored.
        rule.length = pattern.size();
        rule.allow = allow;
        if (pattern.back() == '$') {
            rule.anchored = true;
            pattern.pop_back();
        }
        rule.pattern = normalizeRobotsPath(pattern);
        if (groupNamesUs)
            named.m_rules.push_back(rule);
        if (groupNamesAnyone)
            anyone.m_rules.push_back(std::move(rule));
    }
    // A group naming the token, even one with no rules, means the "*" rules are not used.
    return namedFound ? named : anyone;
}

bool RobotsRules::allows(std::string_view path) const
{
    if (path == "/robots.txt")
        return true;
    bool decided = false;
    bool allowed = true;
    std::size_t longest = 0;
    for (const Rule& rule : m_rules) {
        // Rules that cannot win are skipped: those shorter than the current decider, or a Disallow
        // of equal length. An Allow of equal length still replaces it, so an Allow wins a tie
        // whatever the order.
        if (decided && (rule.length < longest || (rule.length == longest && !rule.allow)))
            continue;
        if (!patternMatches(rule.pattern, rule.anchored, path))
            continue;
        decided = true;
        longest = rule.length;
        allowed = rule.allow;
    }
    // With no matching rule the path is allowed; allowAll has no rules at all.
    return allowed;
}
