#include "base/asciitext.h"

#include <gtest/gtest.h>

#include <set>

TEST(AsciiText, OnlyAsciiLettersFold)
{
    // Every byte value: A-Z and a-z meet, nothing else changes (no locale, no 8-bit letters).
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const bool upper = i >= 'A' && i <= 'Z';
        const bool lower = i >= 'a' && i <= 'z';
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
    const Case cases[] = {
        {"Location: /x", "location:", false, true, true},
        {"TEXT/html", "text/html", true, true, true},
        {"text/html", "TEXT", false, true, true},
        {"application/xhtml+xml", "TEXT", false, false, false},
        {"a", "ab", false, false, false},
        {"", "", true, true, true},
        {"[", "{", false, false, false}, // '[' and '{' differ only in the bit that folds letters
        {"\xC4", "\xE4", false, false, false},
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

TEST(AsciiText, CaseLessOrdersSetsWithoutDuplicatesByCase)
{
    const std::set<std::string, CaseLess> urls{"http://b/", "HTTP://A/", "http://a/", "http://A/x"};
    EXPECT_EQ((std::vector<std::string>(urls.begin(), urls.end())),
              (std::vector<std::string>{"HTTP://A/", "http://A/x", "http://b/"}));
}

TEST(AsciiText, Trimming)
{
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
