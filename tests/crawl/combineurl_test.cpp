// Resolving links against a page URL.
#include "crawl/combineurl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The base has a query and a fragment, so each row shows which base parts a reference keeps or
// drops.
const std::string kBase = "http://www.example.org/docs/a/page.html?x=1#top";

// Each row is checked through both entry points. appendCombinedUrl must add exactly what
// combineUrl returns after the buffer's existing text.
TEST(CombineUrlTest, ResolvesLikeABrowser)
{
    struct Row {
        const char* reference;
        const char* expected;
    } rows[] = {
        {"b.html", "http://www.example.org/docs/a/b.html"},
        {"sub/c.html", "http://www.example.org/docs/a/sub/c.html"},
        {"./d.html", "http://www.example.org/docs/a/d.html"},
        {"../e.html", "http://www.example.org/docs/e.html"},
        {"../../../../f.html", "http://www.example.org/f.html"},
        {"g/./h/../i.html", "http://www.example.org/docs/a/g/i.html"},
        {".", "http://www.example.org/docs/a/"},
        {"..", "http://www.example.org/docs/"},
        {"/root.html", "http://www.example.org/root.html"},
        {"/x/../y/./z", "http://www.example.org/y/z"},
        {"//other.org/p", "http://other.org/p"},
        {"//other.org", "http://other.org/"},
        {"?q=2", "http://www.example.org/docs/a/page.html?q=2"},
        {"#frag", "http://www.example.org/docs/a/page.html?x=1#frag"},
        {"b.html#sec", "http://www.example.org/docs/a/b.html#sec"},
        {"b.html?a=1&b=2#s", "http://www.example.org/docs/a/b.html?a=1&b=2#s"},
        // Absolute references: canonical scheme, dots removed, the rest as written.
        {"https://Other.ORG/A/./B/../C", "https://Other.ORG/A/C"},
        {"HTTP://www.example.org", "http://www.example.org/"},
        {"http://www.example.org:8080/p?x", "http://www.example.org:8080/p?x"},
        {"http://user@www.example.org/p", "http://user@www.example.org/p"},
        {"ftp://files.example.org/f.zip", "ftp://files.example.org/f.zip"},
        // Unsafe characters before '?' are encoded; the query and fragment are kept.
        {"my page.html", "http://www.example.org/docs/a/my%20page.html"},
        {"a\"b<c>.html", "http://www.example.org/docs/a/a%22b%3Cc%3E.html"},
        {"caf\xc3\xa9.html", "http://www.example.org/docs/a/caf%C3%A9.html"},
        {"already%20encoded.html", "http://www.example.org/docs/a/already%20encoded.html"},
        {"find?q=a b ", "http://www.example.org/docs/a/find?q=a b "},
        {"p.html#a b", "http://www.example.org/docs/a/p.html#a b"},
        {"/s p?q=%41 b#f g", "http://www.example.org/s%20p?q=%41 b#f g"},
        // White space around and inside the reference.
        {"  b.html  ", "http://www.example.org/docs/a/b.html"},
        {"b\n.ht\tml", "http://www.example.org/docs/a/b.html"},
        // Empty reference: the base itself.
        {"", "http://www.example.org/docs/a/page.html?x=1#top"},
        {"   ", "http://www.example.org/docs/a/page.html?x=1#top"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reference);
        const auto combined = combineUrl(kBase, row.reference);
        ASSERT_TRUE(combined.has_value());
        EXPECT_EQ(*combined, row.expected);
        // Appended, the URL follows what the buffer held.
        std::string buffer = "kept";
        ASSERT_TRUE(appendCombinedUrl(buffer, kBase, row.reference));
        EXPECT_EQ(buffer, std::string("kept") + row.expected);
    }
}

TEST(CombineUrlTest, BaseShapes)
{
    struct Row {
        const char* base;
        const char* reference;
        const char* expected;
    } rows[] = {
        {"http://h.org", "a.html", "http://h.org/a.html"},
        {"http://h.org?q", "a.html", "http://h.org/a.html"},
        {"http://h.org/dir/", "a.html", "http://h.org/dir/a.html"},
        {"https://h.org:8443/d/x", "../y", "https://h.org:8443/y"},
        {"https://h.org/d/x", "//cdn.org/s.js", "https://cdn.org/s.js"},
        {"http://h.org/a?b=1", "", "http://h.org/a?b=1"},
        {"http://h.org/a/./b/../c/x", "y", "http://h.org/a/c/y"}, // dot segments of the base go too
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.base) + " + " + row.reference);
        const auto combined = combineUrl(row.base, row.reference);
        ASSERT_TRUE(combined.has_value());
        EXPECT_EQ(*combined, row.expected);
    }
}

// Each reference or base here must give no result. appendCombinedUrl must then return false and
// leave the buffer exactly as it was.
TEST(CombineUrlTest, DropsWhatCannotBeCrawled)
{
    struct Row {
        std::string base;
        std::string reference;
    } bad[] = {
        {kBase, "mailto:someone@example.org"},  // no host to crawl
        {kBase, "javascript:void(0)"},          // script, not a place
        {kBase, "tel:+123"},                    // same
        {kBase, "http://bad host/x"},           // a space cannot be in a host
        {kBase, "http://[zz/x"},                // broken IPv6 literal
        {"not a url", "a.html"},                // a base without a scheme resolves nothing
        {kBase, "/" + std::string(10300, 'a')}, // longer than 10239 characters
        {std::string("http://h.org/") + std::string(10300, 'b'), ""},
    };
    for (const Row& row : bad) {
        SCOPED_TRACE(row.reference.substr(0, 40));
        EXPECT_FALSE(combineUrl(row.base, row.reference).has_value());
        std::string buffer = "kept";
        EXPECT_FALSE(appendCombinedUrl(buffer, row.base, row.reference));
        EXPECT_EQ(buffer, "kept");
    }
}

// Checks the limit at its edge. The prefix is 13 characters, so fits holds kMaxCombinedUrlLength -
// 13 letters and the result is exactly at the limit; one more letter must be refused.
TEST(CombineUrlTest, LengthLimitIsInclusive)
{
    const std::string prefix = "http://h.org/";
    const std::string fits(kMaxCombinedUrlLength - prefix.size(), 'a');
    const auto combined = combineUrl(prefix, fits);
    ASSERT_TRUE(combined.has_value());
    EXPECT_EQ(combined->size(), kMaxCombinedUrlLength);
    EXPECT_FALSE(combineUrl(prefix, fits + "a").has_value());
}

// Unlike the spaces that other tests keep in a query, control bytes 0x01, 0x7F and NUL are
// percent-encoded even after '?'.
TEST(CombineUrlTest, NoControlCharacterSurvives)
{
    // A line break in a query must never reach a request line.
    const auto combined = combineUrl(kBase, std::string("p?a=\x01\x7f&b=") + '\0' + "c");
    ASSERT_TRUE(combined.has_value());
    EXPECT_EQ(*combined, "http://www.example.org/docs/a/p?a=%01%7F&b=%00c");
}

// The raw byte 0xAA in the host must come back as %AA, while the user info, port and query stay as
// written.
TEST(CombineUrlTest, AHostTheUrlLibraryDecodesIsEncodedAgain)
{
    const auto combined = combineUrl(kBase, "http://user:pw@si\xaate.test:80/a?b");
    ASSERT_TRUE(combined.has_value());
    EXPECT_EQ(*combined, "http://user:pw@si%AAte.test:80/a?b");
}

TEST(CombineUrlTest, EveryAbsoluteReferenceIsReadOnItsOwn)
{
    // A scheme longer than the URL library takes for one: it must not be resolved against the
    // URL of an earlier, unrelated call.
    ASSERT_TRUE(combineUrl(kBase, "http://u@other.org/dir/page").has_value());
    // A scheme of 45 letters; the call must refuse it rather than resolve it against the base of
    // the call before.
    const std::string longScheme = std::string(45, 'a') + "://x@y/z";
    EXPECT_FALSE(combineUrl(kBase, longScheme).has_value());
}

// combineBaseOf and combineBasePart give the part of a base that decides the result for a
// reference. It is empty for absolute references, including mailto, and scheme plus host for root
// paths and "//" references. For relative paths it is the folder. It is nullopt when the reference
// needs more of the base ("?q", "#f", empty, leading white space) or when the base is not a URL.
TEST(CombineUrlTest, TheBasePartDecidesTheResult)
{
    struct Row {
        const char* base;
        const char* reference;
        std::optional<std::string> part;
    } const rows[] = {
        {"http://h.test/a/b?q/r#f/g", "http://x.test/y", ""},
        {"http://h.test/a/b?q/r#f/g", "mailto:me@h.test", ""},
        {"http://h.test/a/b?q/r#f/g", "/y", "http://h.test"},
        {"http://h.test/a/b?q/r#f/g", "//x.test/y", "http://h.test"},
        {"http://h.test/a/b?q/r#f/g", "y", "http://h.test/a/"},
        {"http://h.test/a/b?q/r#f/g", "../y", "http://h.test/a/"},
        {"http://h.test?q/r", "y", "http://h.test"},
        {"http://h.test/a/b", "?q", std::nullopt},
        {"http://h.test/a/b", "#f", std::nullopt},
        {"http://h.test/a/b", "", std::nullopt},
        {"http://h.test/a/b", " y", std::nullopt},
        {"not a url", "y", std::nullopt},
        {"not a url", "http://x.test/", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.base) + " + " + row.reference);
        EXPECT_EQ(combineBasePart(combineBaseOf(row.base), row.reference), row.part);
    }

    // Whatever two bases share that part, a reference resolves alike against both.
    const std::string bases[] = {
        "http://h.test/a/b",       "http://h.test/a/c?x#y", "http://h.test/a/",      "http://h.test/z/b",
        "http://h.test",           "http://h.test?q/r",     "HTTP://h.test/a/b",     "https://h.test/a/b",
        "http://u@h.test:81/a/b",  "http://h.test/a/b/",    "http://h.test/a/./b",   "ftp://h.test/a/b",
        "http://h.test/a%20b/c d", "http://h.test/a/b#/z/", "http://H.test/a/b?q#f",
    };
    const std::string references[] = {
        "y",
        "./y",
        "../y",
        "../../../y",
        "y?q#f",
        "y z",
        "/y",
        "/./y/../z",
        "//x.test/y",
        "http://x.test/./y",
        "HTTP://X.test",
        "mailto:m",
        "y\t z",
        "a&amp;b",
        "/y?a&AMP;b",
        "%41",
    };
    // Checks the rule on every ordered pair of different bases whose part for a reference is
    // present and equal.
    int alike = 0;
    for (const std::string& reference : references) {
        for (const std::string& first : bases) {
            for (const std::string& second : bases) {
                const auto part = combineBasePart(combineBaseOf(first), reference);
                // A nullopt part promises nothing, so such pairs are skipped along with a base
                // paired with itself.
                if (&first == &second || !part || part != combineBasePart(combineBaseOf(second), reference))
                    continue;
                SCOPED_TRACE(first + " / " + second + " + " + reference);
                EXPECT_EQ(combineUrl(first, reference), combineUrl(second, reference));
                ++alike;
            }
        }
    }
    // More than 100 matching pairs are required, so the loop cannot pass by finding none.
    EXPECT_GT(alike, 100);
}

} // namespace
