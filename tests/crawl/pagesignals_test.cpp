// The readers of what a reply says about its place in a sitemap: robots directives in a meta
// tag or an X-Robots-Tag header, a canonical URL in a link element or a Link header, and the
// date of a Last-Modified header.
#include "crawl/pagesignals.h"

#include <gtest/gtest.h>

TEST(PageSignalsTest, RobotsMetaDirectives)
{
    struct Row {
        const char* content;
        bool noindex;
    } const rows[] = {
        {"noindex", true},
        {"NOINDEX", true},
        {"noindex, nofollow", true},
        {"nofollow,noindex", true},
        {"  max-snippet:0 ,  NoIndex  ", true},
        {"none", true},
        {"None, follow", true},
        {"index, follow", false},
        {"nofollow", false},
        {"all", false},
        {"", false},
        {"noindexing", false}, // a directive is a whole word
        {"no index", false},
        {"nosnippet noindex", false}, // blanks do not separate directives; commas do
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.content);
        EXPECT_EQ(robotsDirectivesForbidIndexing(row.content), row.noindex);
    }
}

TEST(PageSignalsTest, XRobotsTagHeaders)
{
    struct Row {
        const char* value;
        bool noindex;
    } const rows[] = {
        {"noindex", true},
        {" NoIndex, nofollow", true},
        {"none", true},
        {"nofollow", false},
        {"Tarnwick: noindex", true}, // addressed to us, any letter case
        {"tarnwick: noindex", true},
        {"otherbot: noindex", false}, // addressed to another crawler
        {"otherbot: noindex, nofollow", false},
        {"otherbot: nofollow, tarnwick: noindex", true},
        {"tarnwick: nofollow, otherbot: noindex", false},
        {"unavailable_after: 25 Jun 2010 15:00:00 PST", false}, // a valued directive, no crawler name
        {"max-snippet: 20, noindex", true},
        {"unavailable_after: 25 Jun 2010, noindex", true},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(xRobotsTagForbidsIndexing(row.value, "Tarnwick"), row.noindex);
    }
}

TEST(PageSignalsTest, CanonicalLinkTypes)
{
    struct Row {
        const char* rel;
        bool canonical;
    } const rows[] = {
        {"canonical", true},
        {"CANONICAL", true},
        {" alternate canonical ", true},
        {"canonical\tnext", true},
        {"alternate", false},
        {"canonicals", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rel);
        EXPECT_EQ(relNamesCanonical(row.rel), row.canonical);
    }
}

TEST(PageSignalsTest, CanonicalFromLinkHeaders)
{
    struct Row {
        const char* value;
        const char* target; // nullptr: none
    } const rows[] = {
        {"<https://site.test/a>; rel=\"canonical\"", "https://site.test/a"},
        {"<https://site.test/a>; rel=canonical", "https://site.test/a"},
        {"<https://site.test/a>;rel=\"Canonical\"", "https://site.test/a"},
        {" <https://site.test/a> ; rel = \"canonical\" ", "https://site.test/a"},
        {"</relative/page>; rel=\"canonical\"", "/relative/page"},
        {"<https://site.test/a.pdf>; rel=\"alternate\"; type=\"application/pdf\", <https://site.test/a>; "
         "rel=\"canonical\"",
         "https://site.test/a"},
        {"<https://site.test/x>; title=\"a, b; rel=canonical\", <https://site.test/y>; rel=\"alternate canonical\"",
         "https://site.test/y"}, // a quoted comma or rel inside another parameter does not count
        {"<https://site.test/a>; rel=\"alternate\"", nullptr},
        {"<https://site.test/a>", nullptr},
        {"https://site.test/a; rel=canonical", nullptr}, // no angle brackets: no link
        {"<https://site.test/a; rel=canonical", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const std::optional<std::string> target = canonicalFromLinkHeader(row.value);
        if (row.target == nullptr)
            EXPECT_FALSE(target.has_value()) << *target;
        else
            EXPECT_EQ(target.value_or("(none)"), row.target);
    }
}

TEST(PageSignalsTest, WhetherACanonicalUrlNamesAnotherPage)
{
    const std::string page = "http://site.test/docs/page.html";
    struct Row {
        const char* canonical;
        bool other;
    } const rows[] = {
        {"http://site.test/docs/page.html", false},
        {"HTTP://SITE.TEST/docs/page.html", false},     // scheme and host ignore case
        {"http://site.test/docs/page.html#top", false}, // fragments play no part
        {"http://site.test/docs/./page.html", false},   // resolved like a link
        {"http://site.test/docs/Page.html", true},      // the path does not
        {"http://site.test/docs/page.html?v=1", true},
        {"https://site.test/docs/page.html", true},
        {"http://www.site.test/docs/page.html", true},
        {"http://site.test:8080/docs/page.html", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.canonical);
        EXPECT_EQ(namesOtherUrl(page, row.canonical), row.other);
    }
    EXPECT_FALSE(namesOtherUrl("http://site.test", "http://site.test/")) << "an empty path is \"/\"";
}

TEST(PageSignalsTest, HttpDatesInEveryForm)
{
    struct Row {
        const char* text;
        int32_t ymd;
    } const rows[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 19941106},  // IMF-fixdate
        {"Sunday, 06-Nov-94 08:49:37 GMT", 19941106}, // RFC 850
        {"Sun Nov  6 08:49:37 1994", 19941106},       // asctime
        {"Sun Nov 16 08:49:37 1994", 19941116},
        {"  Tue, 05 Mar 2024 23:59:60 GMT  ", 20240305}, // a leap second; blanks around
        {"thu, 29 feb 2024 00:00:00 gmt", 20240229},
        {"Friday, 01-Jan-21 00:00:00 GMT", 20210101},
        {"Thursday, 01-Jan-70 00:00:00 GMT", 19700101},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(httpDateYmd(row.text), row.ymd);
    }
    const char* const bad[] = {
        "",
        "2024-03-05",                          // not an HTTP date
        "Tue, 05 Mar 2024",                    // no time
        "Tue, 05 Mar 2024 10:00:00",           // no zone
        "Tue, 05 Mar 2024 10:00:00 +0100",     // HTTP dates are GMT
        "Tue, 05 Mar 2024 10:00:00 GMT extra", // something after the date
        "Tue, 30 Feb 2024 10:00:00 GMT",       // no such day
        "Thu, 29 Feb 2023 10:00:00 GMT",       // not a leap year
        "Tue, 05 Mrz 2024 10:00:00 GMT",       // no such month
        "Tue, 05 Mar 2024 24:00:00 GMT",       // no such hour
        "Tue, 05 Mar 2024 10:61:00 GMT",
        "Tue, 05 Mar 24 10:00:00 GMT",   // a two-digit year only in the RFC 850 form
        "Xyz, 05 Mar 2024 10:00:00 GMT", // no such day name
        "Tue 05 Mar 2024 10:00:00 GMT",  // the comma belongs there
        "Sun Nov  6 08:49:37 94",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_EQ(httpDateYmd(text), 0);
    }
}

TEST(PageSignalsTest, LastModifiedFromAReplyHeader)
{
    const HeaderLines lines = {"HTTP/1.1 200 OK", "Content-Type: text/html", "Last-Modified: yesterday",
                               "LAST-MODIFIED: Tue, 05 Mar 2024 10:00:00 GMT"};
    EXPECT_EQ(lastModifiedYmd(lines), 20240305) << "the first line that holds a date";
    EXPECT_EQ(lastModifiedYmd("HTTP/1.1 200 OK\r\nLast-Modified: Tue, 05 Mar 2024 10:00:00 GMT\r\nX: y"), 20240305);
    EXPECT_EQ(lastModifiedYmd("HTTP/1.1 200 OK\r\nX-Last-Modified: Tue, 05 Mar 2024 10:00:00 GMT"), 0);
    EXPECT_EQ(lastModifiedYmd(HeaderLines{"HTTP/1.1 200 OK"}), 0);
    EXPECT_EQ(lastModifiedYmd(std::string_view()), 0);
}

TEST(PageSignalsTest, ReasonsOfAPageLeftOut)
{
    PageSignals signals;
    EXPECT_EQ(signals.leftOutReason(), "");
    signals.canonicalUrl = "http://site.test/a";
    EXPECT_EQ(signals.leftOutReason(), "Canonical URL: http://site.test/a");
    signals.noindexByHeader = true;
    EXPECT_EQ(signals.leftOutReason(), "noindex (X-Robots-Tag header)");
    signals.noindexByMeta = true;
    EXPECT_EQ(signals.leftOutReason(), "noindex (robots meta tag)");
}
