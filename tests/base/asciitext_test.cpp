/*
 * Checks the ASCII-only case helpers against plain byte-by-byte references: folding, case-blind
 * equality, prefix and substring tests, the equality, hash and ordering functors, compareHeads,
 * trimming and findFirstOf. Where it is cheap, the tests sweep every byte value and every
 * position, so that block-wise fast paths and their byte-wise rests are both reached.
 */
#include "base/asciitext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

TEST(AsciiText, OnlyAsciiLettersFold)
{
    // Every byte value: A-Z and a-z meet, nothing else changes (no locale, no 8-bit letters).
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const bool upper = i >= 'A' && i <= 'Z';
        const bool lower = i >= 'a' && i <= 'z';
        // Letters of the two cases are 32 apart ('A' is 65, 'a' is 97), so an upper letter must
        // fold to i + 32 and a lower one to i - 32. Every other byte, those above 127 included,
        // must come back unchanged.
        EXPECT_EQ(foldLower(c), upper ? static_cast<char>(i + 32) : c) << i;
        EXPECT_EQ(foldUpper(c), lower ? static_cast<char>(i - 32) : c) << i;
    }
    EXPECT_EQ(asciiLower("HTTP://Ex\xC4mple/"), "http://ex\xC4mple/");
}

TEST(AsciiText, ComparisonsIgnoringCase)
{
    struct Case {
        std::string_view a, b;
        bool equal, aStartsWithB, aContainsB;
    };
    // Each row gives the expected equality, starts-with and contains results for a against b. An
    // empty b is both a prefix and contained, and a longer b, as with "ab" against "a", is
    // neither. The last two rows put a needle that would run past the end, then one that ends
    // exactly at the end.
    const Case cases[] = {
        {"Location: /x", "location:", false, true, true},
        {"TEXT/html", "text/html", true, true, true},
        {"text/html", "TEXT", false, true, true},
        {"application/xhtml+xml", "TEXT", false, false, false},
        {"a", "ab", false, false, false},
        {"", "", true, true, true},
        {"[", "{", false, false, false}, // '[' and '{' differ only in the bit that folds letters
        {"\xC4", "\xE4", false, false, false},
        {"Cache; content-Disposition", "CONTENT-DISPOSITION", false, false, true}, // at the very end
        {"xxC", "cd", false, false, false},
        {"ccD", "CD", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
        EXPECT_EQ(equalsNoCase(c.a, c.b), c.equal);
        EXPECT_EQ(startsWithNoCase(c.a, c.b), c.aStartsWithB);
        EXPECT_EQ(containsNoCase(c.a, c.b), c.aContainsB);
        EXPECT_EQ(CaseEqual()(c.a, c.b), c.equal);
        if (c.equal) {
            EXPECT_EQ(CaseHash()(c.a), CaseHash()(c.b));
        }
    }
}

TEST(AsciiText, SearchIgnoringCaseFindsTheNeedleAtEveryPlace)
{
    // Texts long enough for the sixteen-at-a-time search and its byte-by-byte rest: the needle
    // (in either case) or a near miss (its first and last bytes right, one inside wrong) at
    // every place, against a byte-folding reference.
    const auto reference = [](std::string_view text, std::string_view needle) {
        return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                           [](char x, char y) { return foldLower(x) == foldLower(y); })
            != text.end();
    };
    for (const std::string_view needle : {"Content-D", "x", "attachment", "CONTENT-DISPOSITION"}) {
        // Lengths run from the needle's size up to 48, so texts shorter than one sixteen-byte
        // block, exactly one block, and several blocks with a rest are all tried.
        for (std::size_t length = needle.size(); length <= 48; ++length) {
            for (std::size_t at = 0; at + needle.size() <= length; ++at) {
                for (const bool nearMiss : {false, true}) {
                    // The filler 'c' folds to the first byte of "Content-D" and
                    // "CONTENT-DISPOSITION", so a false start sits at every place before the
                    // needle.
                    std::string text(length, 'c');
                    std::string placed = asciiLower(needle);
                    if (at % 2 == 1)
                        std::transform(placed.begin(), placed.end(), placed.begin(),
                                       [](char c) { return foldUpper(c); });
                    // A near miss puts '#' in the middle. For the needle "x" the size test fails,
                    // so a one-byte needle is only ever placed whole.
                    if (nearMiss && placed.size() > 2)
                        placed[placed.size() / 2] = '#';
                    text.replace(at, placed.size(), placed);
                    SCOPED_TRACE(text + " | " + std::string(needle));
                    ASSERT_EQ(containsNoCase(text, needle), reference(text, needle));
                }
            }
        }
    }
}

TEST(AsciiText, CaseLessOrdersSetsWithoutDuplicatesByCase)
{
    const std::set<std::string, CaseLess> urls{"http://b/", "HTTP://A/", "http://a/", "http://A/x"};
    EXPECT_EQ((std::vector<std::string>(urls.begin(), urls.end())),
              (std::vector<std::string>{"HTTP://A/", "http://A/x", "http://b/"}));
}

TEST(AsciiText, WordAtATimeAgreesWithTheByteRules)
{
    // Every byte value at every position of texts up to 37 bytes (words, a tail, and more than the
    // 32 bytes of a head), against a second text that holds the folded, the unfolded or the next
    // byte there, and against each of its own beginnings.
    const auto referenceLess = [](std::string_view a, std::string_view b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(foldLower(x)) < static_cast<unsigned char>(foldLower(y));
        });
    };
    // Heads that differ must order as the texts do.
    const auto headsAgree = [&](std::string_view a, std::string_view b) {
        const int order = compareHeads(caseHeadOf(a), caseHeadOf(b));
        return order == 0 || (order < 0) == referenceLess(a, b);
    };
    const std::string base = "hTTp://Ex.test/PATH/and/SOME/more.htm";
    std::string firstMismatch;
    for (std::size_t length = 1; length <= base.size(); ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (int value = 0; value < 256; ++value) {
                std::string a = base.substr(0, length);
                a[at] = static_cast<char>(value);
                // b differs from a only at position at, by a byte that is case-equal (folded or
                // unfolded) or one higher; one higher than 255 becomes byte 0.
                for (const char other : {foldLower(a[at]), foldUpper(a[at]), static_cast<char>(value + 1)}) {
                    std::string b = a;
                    b[at] = other;
                    const bool equal = equalsNoCase(a, b);
                    const bool agrees = CaseEqual()(a, b) == equal && CaseLess()(a, b) == referenceLess(a, b)
                        && CaseLess()(b, a) == referenceLess(b, a) && (!equal || CaseHash()(a) == CaseHash()(b))
                        && headsAgree(a, b) && headsAgree(b, a) && headsAgree(a, a.substr(0, at))
                        && headsAgree(a.substr(0, at), a);
                    // Only the first failing case is recorded, so a broken fast path yields one
                    // message rather than thousands.
                    if (!agrees && firstMismatch.empty())
                        firstMismatch = "length " + std::to_string(length) + ", byte " + std::to_string(value) + " at "
                            + std::to_string(at);
                }
            }
        }
    }
    EXPECT_EQ(firstMismatch, "");
    // Two differences that pull opposite ways: the first one decides, wherever the two stand.
    for (std::size_t first = 0; first < base.size(); ++first) {
        for (std::size_t second = first + 1; second < base.size(); ++second) {
            std::string a = base;
            std::string b = base;
            // b is one higher at first and one lower at second. For every byte of base this still
            // holds after folding, so a sorts before b whatever the later difference.
            b[first] = static_cast<char>(a[first] + 1);
            b[second] = static_cast<char>(a[second] - 1);
            ASSERT_TRUE(headsAgree(a, b) && headsAgree(b, a)) << first << " " << second;
            ASSERT_TRUE(CaseLess()(a, b) && !CaseLess()(b, a)) << first << " " << second;
        }
    }
    EXPECT_TRUE(CaseLess()("http://a", "http://a/")) << "a prefix sorts first";
    EXPECT_NE(CaseHash()("http://a/1"), CaseHash()("http://a/2"));
}

TEST(AsciiText, Trimming)
{
    // Spaces and control bytes are trimmed here: tab, CR, LF, 0x01 and 0x1F leave both ends, while
    // the inner space is kept.
    EXPECT_EQ(trimBlanks(" \t\r\n http://a/ b \x01\x1f"), "http://a/ b");
    EXPECT_EQ(trimBlanks("\x7f"
                         "x"),
              "\x7f"
              "x")
        << "DEL is not a control character here";
    EXPECT_EQ(trimBlanks(" \t "), "");
    EXPECT_EQ(trimBlanks("\xa0x"), "\xa0x") << "8-bit bytes stay";
    EXPECT_EQ(trimSpacesAndTabs("\t text/html ; x \t"), "text/html ; x");
    EXPECT_EQ(trimSpacesAndTabs("\r\nx\r"), "\r\nx\r") << "only spaces and tabs";
}

TEST(AsciiText, FindFirstOfAgreesWithTheStandardSearch)
{
    using namespace std::string_view_literals;
    const std::string_view texts[]
        = {""sv, "http://host/path?q#f"sv, "host?q/x"sv, "#only"sv, "none at all"sv, "a\0/b"sv};
    for (const std::string_view text : texts) {
        // from runs to one past the end, where find_first_of returns npos, and findFirstOf must
        // then return the same.
        for (std::size_t from = 0; from <= text.size() + 1; ++from)
            EXPECT_EQ((findFirstOf<'/', '?', '#'>(text, from)), text.find_first_of("/?#", from))
                << "in \"" << text << "\" from " << from;
    }
    EXPECT_EQ((findFirstOf<'\0'>("a\0b"sv)), 1u) << "a NUL is a byte like any other";
}
