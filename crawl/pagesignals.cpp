/*
 * Turns the texts a reply's header and tags hand over into sitemap signals: robots directives are
 * searched for "noindex" or "none", a canonical target is picked out of a Link header value or a
 * rel attribute, a canonical URL is compared with the page's own, and HTTP dates become yyyymmdd
 * numbers. Every function works on the views it is given and shares no state beyond constant
 * tables. Dates go through DateCursor, a forward-only reader whose every step either consumes what
 * it expects or returns false; httpDateYmd chains those steps for the three date forms, and
 * ymdIfReal then checks the calendar.
 */
#include "crawl/pagesignals.h"

#include "base/asciitext.h"
#include "base/textlines.h"
#include "crawl/combineurl.h"
#include "crawl/urisplit.h"

#include <array>

namespace {

bool isBlank(char c)
{
    // The form feed counts as blank too, so rel tokens and Link header parts split as HTML and
    // HTTP separate them.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Directives that carry a value after a colon, so that the colon does not name a crawler.
bool isValuedDirective(std::string_view name)
{
    // Without this list, "max-snippet: 50" would read as directives addressed to a crawler named
    // "max-snippet" and switch the rest of the value away from us.
    static constexpr std::array<std::string_view, 4> kValued{"unavailable_after", "max-snippet", "max-image-preview",
                                                             "max-video-preview"};
    for (const std::string_view valued : kValued) {
        if (equalsNoCase(name, valued))
            return true;
    }
    return false;
}

bool forbidsIndexing(std::string_view directive)
{
    // Directives arrive with the blanks around their commas, as in "index, noindex".
    directive = trimSpacesAndTabs(directive);
    return equalsNoCase(directive, "noindex") || equalsNoCase(directive, "none");
}

// A reader over one date text: every step either takes what it expects or fails the parse.
class DateCursor {
public:
    explicit DateCursor(std::string_view text)
        : m_text(text)
    {}

    bool atEnd() const { return m_pos == m_text.size(); }
    bool literal(char c)
    {
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }
    bool word(std::string_view& out)
    {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && isLetter(m_text[m_pos]))
            ++m_pos;
        out = m_text.substr(start, m_pos - start);
        return !out.empty();
    }
    // Between minDigits and maxDigits decimal digits.
    bool number(int minDigits, int maxDigits, int& out)
    {
        int digits = 0;
        out = 0;
        // The loop stops after maxDigits, and the check below fails when a digit still follows:
        // "123" read with at most 2 digits takes 12, sees the 3 and fails rather than splitting
        // the number.
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]) && digits < maxDigits) {
            out = out * 10 + (m_text[m_pos++] - '0');
            ++digits;
        }
        return digits >= minDigits && !(m_pos < m_text.size() && isDigit(m_text[m_pos]));
    }
    // hh:mm:ss
    bool time()
    {
        int hour = 0;
        int minute = 0;
        int second = 0;
        // A second of 60 is accepted so that a leap second still parses.
        return number(2, 2, hour) && literal(':') && number(2, 2, minute) && literal(':') && number(2, 2, second)
            && hour < 24 && minute < 60 && second <= 60;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

bool isDayName(std::string_view name)
{
    static constexpr std::array<std::string_view, 7> kShort{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 7> kLong{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                           "Friday", "Saturday", "Sunday"};
    for (std::size_t i = 0; i < kShort.size(); ++i) {
        if (equalsNoCase(name, kShort[i]) || equalsNoCase(name, kLong[i]))
            return true;
    }
    return false;
}

int monthNumber(std::string_view name)
{
    static constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (equalsNoCase(name, kMonths[i]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int32_t ymdIfReal(int year, int month, int day)
{
    // February may have 29 days here; the leap-year test below rejects the 29th in other years.
    static constexpr std::array<int, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[static_cast<std::size_t>(month - 1)] || year < 1)
        return 0;
    // 2000 is a leap year and 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap)
        return 0;
    // 6 Nov 1994 gives 1994*10000 + 11*100 + 6 = 19941106.
    return year * 10000 + month * 100 + day;
}

} // namespace

std::string PageSignals::leftOutReason() const
{
    // A noindex, from the meta tag first, outranks a canonical URL elsewhere.
    if (noindexByMeta)
        return std::string(kNoindexByMetaReason);
    if (noindexByHeader)
        return std::string(kNoindexByHeaderReason);
    if (!canonicalUrl.empty())
        return std::string(kCanonicalElsewherePrefix) + canonicalUrl;
    return {};
}

bool robotsDirectivesForbidIndexing(std::string_view directives)
{
    // substr(0, npos) takes the last directive whole; an empty text yields one empty directive,
    // which forbids nothing.
    while (true) {
        const auto comma = directives.find(',');
        if (forbidsIndexing(directives.substr(0, comma)))
            return true;
        if (comma == std::string_view::npos)
            return false;
        directives.remove_prefix(comma + 1);
    }
}

bool xRobotsTagForbidsIndexing(std::string_view value, std::string_view productToken)
{
    // Directives before any crawler name apply to every crawler; a name switches all that follow
    // it until the next name, so in "otherbot: nofollow, noindex" the noindex is not ours.
    bool addressedToUs = true;
    while (true) {
        const auto comma = value.find(',');
        std::string_view part = trimSpacesAndTabs(value.substr(0, comma));
        // "name: directives" turns to another crawler (or back to us) from here on.
        const auto colon = part.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = trimSpacesAndTabs(part.substr(0, colon));
            // A name must start with a letter, so a part cut from a date at its comma, such as "25
            // Jun 2010 15:00:00 PST", is not taken as a crawler name "25 Jun 2010 15".
            if (!name.empty() && isLetter(name.front()) && !isValuedDirective(name)) {
                addressedToUs = equalsNoCase(name, productToken);
                part = part.substr(colon + 1);
            }
        }
        if (addressedToUs && forbidsIndexing(part))
            return true;
        if (comma == std::string_view::npos)
            return false;
        value.remove_prefix(comma + 1);
    }
}

bool relNamesCanonical(std::string_view rel)
{
    std::size_t i = 0;
    // Trailing blanks leave an empty token, which never equals "canonical".
    while (i < rel.size()) {
        while (i < rel.size() && isBlank(rel[i]))
            ++i;
        const std::size_t start = i;
        while (i < rel.size() && !isBlank(rel[i]))
            ++i;
        if (equalsNoCase(rel.substr(start, i - start), "canonical"))
            return true;
    }
    return false;
}

std::optional<std::string> canonicalFromLinkHeader(std::string_view value)
{
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < value.size() && isBlank(value[i]))
            ++i;
    };
    while (i < value.size()) {
        skipBlanks();
        // A part that does not open with "<" is skipped up to the next comma; with no comma left
        // there is no canonical link.
        if (i >= value.size() || value[i] != '<') {
            // Not a link-value: go to the next one.
            const auto comma = value.find(',', i);
            if (comma == std::string_view::npos)
                return std::nullopt;
            i = comma + 1;
            continue;
        }
        const auto close = value.find('>', i);
        if (close == std::string_view::npos)
            return std::nullopt;
        // The target is kept as written, without resolving it against anything.
        const std::string_view target = value.substr(i + 1, close - i - 1);
        i = close + 1;
        bool canonical = false;
        // Parameters: ; name [= token / quoted-string]
        while (true) {
            skipBlanks();
            if (i >= value.size() || value[i] != ';')
                break;
            ++i;
            skipBlanks();
            const std::size_t nameStart = i;
            while (i < value.size() && !isBlank(value[i]) && value[i] != '=' && value[i] != ';' && value[i] != ',')
                ++i;
            const std::string_view name = value.substr(nameStart, i - nameStart);
            skipBlanks();
            std::string parameter;
            if (i < value.size() && value[i] == '=') {
                ++i;
                skipBlanks();
                if (i < value.size() && value[i] == '"') {
                    // A backslash makes the next character literal; an unclosed quote takes the
                    // rest of the value.
                    for (++i; i < value.size() && value[i] != '"'; ++i) {
                        if (value[i] == '\\' && i + 1 < value.size())
                            ++i;
                        parameter.push_back(value[i]);
                    }
                    if (i < value.size())
                        ++i; // the closing quote
                } else {
                    while (i < value.size() && !isBlank(value[i]) && value[i] != ';' && value[i] != ',')
                        parameter.push_back(value[i++]);
                }
            }
            if (equalsNoCase(name, "rel") && relNamesCanonical(parameter))
                canonical = true;
        }
        // The first canonical link wins, even when later ones follow.
        if (canonical)
            return std::string(trimSpacesAndTabs(target));
        skipBlanks();
        // Anything between a link's parameters and the next comma is skipped; a link followed by
        // neither a comma nor another comma later ends the search.
        if (i < value.size() && value[i] == ',')
            ++i;
        else if (i < value.size()) {
            const auto comma = value.find(',', i);
            if (comma == std::string_view::npos)
                return std::nullopt;
            i = comma + 1;
        }
    }
    return std::nullopt;
}

bool namesOtherUrl(const std::string& pageUrl, const std::string& canonicalUrl)
{
    // Most pages name themselves exactly as they were requested: no need to resolve both.
    if (canonicalUrl == pageUrl)
        return false;
    const auto normalized = [&pageUrl](const std::string& url) {
        // A URL combineUrl cannot resolve is compared as written.
        std::string out = combineUrl(pageUrl, url).value_or(url);
        const auto hash = out.find('#');
        if (hash != std::string::npos)
            out.erase(hash);
        return out;
    };
    const std::string page = normalized(pageUrl);
    const std::string canonical = normalized(canonicalUrl);
    const auto originLength = [](const std::string& url) {
        const auto separator = url.find("://");
        // The origin is the scheme, "://" and the authority; without "://" it is empty, and the
        // whole URL is compared exactly.
        return separator == std::string::npos ? 0 : separator + 3 + uriAuthority(url).size();
    };
    const std::size_t pageOrigin = originLength(page);
    const std::size_t canonicalOrigin = originLength(canonical);
    return !equalsNoCase(std::string_view(page).substr(0, pageOrigin),
                         std::string_view(canonical).substr(0, canonicalOrigin))
        || page.compare(pageOrigin, std::string::npos, canonical, canonicalOrigin, std::string::npos) != 0;
}

int32_t httpDateYmd(std::string_view text)
{
    text = trimSpacesAndTabs(text);
    DateCursor cursor(text);
    std::string_view dayName;
    std::string_view monthName;
    int day = 0;
    int year = 0;
    if (!cursor.word(dayName) || !isDayName(dayName))
        return 0;
    // A comma after the day name marks IMF-fixdate or the RFC 850 form; asctime has none. The day
    // name itself is never checked against the date.
    if (cursor.literal(',')) {
        if (!cursor.literal(' ') || !cursor.number(1, 2, day))
            return 0;
        if (cursor.literal('-')) {
            // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT; a two-digit year below 70 is this century's.
            if (!cursor.word(monthName) || !cursor.literal('-') || !cursor.number(2, 2, year))
                return 0;
            // "94" becomes 1994 and "05" becomes 2005.
            year += year < 70 ? 2000 : 1900;
        } else if (!cursor.literal(' ') || !cursor.word(monthName) || !cursor.literal(' ')
                   || !cursor.number(4, 4, year)) {
            return 0; // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
        }
        std::string_view zone;
        // The zone must be GMT and nothing may follow it.
        if (!cursor.literal(' ') || !cursor.time() || !cursor.literal(' ') || !cursor.word(zone)
            || !equalsNoCase(zone, "GMT") || !cursor.atEnd())
            return 0;
    } else {
        // asctime: Sun Nov  6 08:49:37 1994
        if (!cursor.literal(' ') || !cursor.word(monthName) || !cursor.literal(' '))
            return 0;
        // asctime pads a one-digit day with a second space; this optional step takes it, so "Nov
        // 6" and "Nov 16" both read.
        cursor.literal(' ');
        if (!cursor.number(1, 2, day) || !cursor.literal(' ') || !cursor.time() || !cursor.literal(' ')
            || !cursor.number(4, 4, year) || !cursor.atEnd())
            return 0;
    }
    // An unknown month name gives 0, which ymdIfReal rejects.
    return ymdIfReal(year, monthNumber(monthName), day);
}

int32_t lastModifiedYmd(const HeaderLines& headerLines)
{
    for (const std::string_view line : headerLines) {
        // "last-modified:" is 14 characters, so substr(14) is the value; a value that is no HTTP
        // date does not end the search, and the next Last-Modified line is tried.
        if (!startsWithNoCase(line, "last-modified:"))
            continue;
        if (const int32_t ymd = httpDateYmd(line.substr(14)))
            return ymd;
    }
    return 0;
}

int32_t lastModifiedYmd(std::string_view headerText)
{
    LineCursor cursor(headerText);
    std::string_view line;
    // Same search as above, over the header lines as one stored text.
    while (cursor.next(line)) {
        if (!startsWithNoCase(line, "last-modified:"))
            continue;
        if (const int32_t ymd = httpDateYmd(line.substr(14)))
            return ymd;
    }
    return 0;
}
