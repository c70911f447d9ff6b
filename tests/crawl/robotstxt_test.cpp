// The robots.txt matcher: which group applies to us, longest match, wildcards, "$", empty
// rules, letter case and percent-encoding; and what a robots.txt reply's status means.
#include "crawl/robotsgate.h"
#include "crawl/robotstxt.h"

#include <gtest/gtest.h>

namespace {

// One path and whether the rules should let it be fetched.
struct PathCase {
    const char* path;
    bool allowed;
};

// Checks each path under its own trace, so a failure names the path that failed.
void expectPaths(const RobotsRules& rules, std::initializer_list<PathCase> cases)
{
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(rules.allows(c.path), c.allowed);
    }
}

// One group for "*" with the given record lines.
RobotsRules anyone(const std::string& records)
{
    // Prepending "User-agent: *" makes the given records the only group. The crawler name passed
    // in appears in no User-agent line, so that group applies.
    return RobotsRules::parse("User-agent: *\n" + records, "Tarnwick");
}

} // namespace

TEST(RobotsTxtTest, TheProtocolsSimpleExampleGivesEachCrawlerItsGroup)
{
    // A crawler named in a group obeys only that group. Consecutive User-Agent lines share one
    // group. A group with no rules is still chosen over "*", so quxbot may fetch everything.
    const std::string text = "User-Agent: *\n"
                             "Disallow: *.gif$\n"
                             "Disallow: /example/\n"
                             "Allow: /publications/\n"
                             "\n"
                             "User-Agent: foobot\n"
                             "Disallow:/\n"
                             "Allow:/example/page.html\n"
                             "Allow:/example/allowed.gif\n"
                             "\n"
                             "User-Agent: barbot\n"
                             "User-Agent: bazbot\n"
                             "Disallow: /example/page.html\n"
                             "\n"
                             "User-Agent: quxbot\n";
    {
        SCOPED_TRACE("foobot: only its two allowed pages");
        expectPaths(RobotsRules::parse(text, "foobot"),
                    {{"/example/page.html", true},
                     {"/example/allowed.gif", true},
                     {"/example/other.html", false},
                     {"/publications/", false},
                     {"/", false}});
    }
    // barbot and bazbot are both named by the same group, so they get the same answers.
    for (const char* bot : {"barbot", "bazbot"}) {
        SCOPED_TRACE(bot);
        expectPaths(RobotsRules::parse(text, bot),
                    {{"/example/page.html", false}, {"/example/other.html", true}, {"/picture.gif", true}});
    }
    {
        SCOPED_TRACE("quxbot: its group is empty, and it does not fall back to *");
        expectPaths(RobotsRules::parse(text, "quxbot"), {{"/example/page.html", true}, {"/picture.gif", true}});
    }
    {
        SCOPED_TRACE("any other crawler: the * group");
        // The "*" group's "*.gif$" is anchored at the end, so a query string after ".gif" escapes
        // it.
        expectPaths(RobotsRules::parse(text, "Tarnwick"),
                    {{"/picture.gif", false},
                     {"/picture.gif?size=2", true},
                     {"/example/page.html", false},
                     {"/publications/", true},
                     {"/", true}});
    }
}

// The longest matching pattern decides, and an Allow wins a tie in length; the order of the lines
// plays no part. "/$" is two octets against the one of "/", so it wins for "/" but does not match
// "/page.htm".
TEST(RobotsTxtTest, LongestMatchDecidesAndAllowWinsATie)
{
    {
        SCOPED_TRACE("the protocol's longest-match example");
        const RobotsRules rules = RobotsRules::parse(
            "User-Agent: foobot\nAllow: /example/page/\nDisallow: /example/page/disallowed.gif\n", "foobot");
        expectPaths(
            rules,
            {{"/example/page/", true}, {"/example/page/index.html", true}, {"/example/page/disallowed.gif", false}});
    }
    struct Row {
        const char* records;
        const char* path;
        bool allowed;
    } const rows[] = {
        {"Allow: /p\nDisallow: /\n", "/page", true},
        {"Disallow: /\nAllow: /p\n", "/page", true},                   // order plays no part
        {"Allow: /folder\nDisallow: /folder\n", "/folder/page", true}, // equal length: allow
        {"Disallow: /folder\nAllow: /folder\n", "/folder/page", true},
        {"Allow: /page\nDisallow: /*.htm\n", "/page.htm", false}, // 6 octets beat 5
        {"Allow: /$\nDisallow: /\n", "/", true},
        {"Allow: /$\nDisallow: /\n", "/page.htm", false},
        {"Allow: /\nDisallow: /*/private/\n", "/a/private/x", false},
    };
    // Each row's records go into the "*" group built by anyone.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.records) + row.path);
        EXPECT_EQ(anyone(row.records).allows(row.path), row.allowed);
    }
}

TEST(RobotsTxtTest, WildcardsAndEndAnchor)
{
    // Each pattern is tried as a Disallow, so a match shows up as the path not being allowed. "*"
    // stands for any run of octets, including none. "$" anchors only as the last character.
    struct Row {
        const char* pattern;
        const char* path;
        bool matches;
    } const rows[] = {
        {"/fish", "/fish", true},
        {"/fish", "/fish.html", true},
        {"/fish", "/fish/salmon.html", true},
        {"/fish", "/fishheads?id=2", true},
        {"/fish", "/Fish.asp", false},
        {"/fish", "/catfish", false},
        {"/fish*", "/fish", true},
        {"/fish*", "/fishheads/yummy.html", true},
        {"/fish/", "/fish/?id=anything", true},
        {"/fish/", "/fish", false},
        {"/fish/", "/fish.html", false},
        {"/*.php", "/index.php", true},
        {"/*.php", "/folder/filename.php?parameters", true},
        {"/*.php", "/folder/any.php.file.html", true},
        {"/*.php", "/", false},
        {"/*.php", "/windows.PHP", false},
        {"/*.php$", "/filename.php", true},
        {"/*.php$", "/folder/filename.php", true},
        {"/*.php$", "/filename.php?parameters", false},
        {"/*.php$", "/filename.php/", false},
        {"/*.php$", "/filename.php5", false},
        {"/fish*.php", "/fish.php", true},
        {"/fish*.php", "/fishheads/catfish.php?parameters", true},
        {"/fish*.php", "/Fish.PHP", false},
        {"/a*b*c$", "/aXbYc", true},
        {"/a*b*c$", "/aXbYcZ", false},
        {"/a*b*c$", "/abcbc", true},       // the second "*" takes the first "bc"
        {"/a$b", "/a$b", true},            // "$" counts only at the end
        {"*.gif$", "/images/x.gif", true}, // a pattern may begin with "*"
        {"private", "/private/x", true},   // one without "/" is read as if it had one
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.path);
        // Negated because a matching Disallow pattern forbids the path.
        EXPECT_EQ(anyone(std::string("Disallow: ") + row.pattern + "\n").allows(row.path), !row.matches);
    }
}

TEST(RobotsTxtTest, EmptyRulesMatchNothing)
{
    // An empty Allow or Disallow matches no path. A rule left empty once its trailing comment is
    // removed is also empty. A file with no rules at all allows everything.
    expectPaths(anyone("Disallow:\n"), {{"/", true}, {"/anything", true}});
    expectPaths(anyone("Disallow:   # nothing\nDisallow: /x\n"), {{"/", true}, {"/x", false}});
    expectPaths(anyone("Allow:\nDisallow: /\n"), {{"/a", false}});
    EXPECT_TRUE(RobotsRules::parse("", "Tarnwick").allows("/a"));
    EXPECT_TRUE(RobotsRules::parse("# only a comment\n", "Tarnwick").allows("/a"));
}

TEST(RobotsTxtTest, PathsKeepTheirLetterCaseWhileNamesAndAgentsDoNot)
{
    // Record names and the user-agent are compared without regard to letter case, but paths are
    // not. "/Private/open" is not matched by the Allow for "/Private/Open", so the Disallow for
    // "/Private" applies to it.
    const RobotsRules rules
        = RobotsRules::parse("USER-AGENT: TARNWICK\nDISALLOW: /Private\nallow: /Private/Open\n", "tarnwick");
    expectPaths(rules,
                {{"/Private", false},
                 {"/Private/x", false},
                 {"/Private/Open", true},
                 {"/private", true},
                 {"/PRIVATE/x", true},
                 {"/Private/open", false}});
    // A product token in a robots.txt line may carry a version after it.
    EXPECT_FALSE(RobotsRules::parse("User-agent: Tarnwick/1.3\nDisallow: /\n", "Tarnwick").allows("/a"));
    // A version after "/" is ignored when matching the crawler's name, but a longer token such as
    // "Tarnwickbot" is a different name.
    EXPECT_TRUE(RobotsRules::parse("User-agent: Tarnwickbot\nDisallow: /\n", "Tarnwick").allows("/a"));
}

TEST(RobotsTxtTest, PatternsAndPathsMeetInOnePercentEncoding)
{
    // Each path goes through normalizeRobotsPath, and each pattern is read by parse. The matches
    // show that both end up in one form: raw non-ASCII bytes are percent-encoded, hex digits are
    // taken in either case, encoded unreserved characters are decoded, and an encoded "/" stays
    // encoded.
    struct Row {
        const char* pattern;
        const char* path;
        bool matches;
    } const rows[] = {
        {"/foo/bar/\xE3\x83\x84", "/foo/bar/%E3%83%84", true}, // raw UTF-8 in the file
        {"/foo/bar/%E3%83%84", "/foo/bar/\xE3\x83\x84", true},
        {"/foo/bar/%e3%83%84", "/foo/bar/%E3%83%84", true}, // hex digits in either case
        {"/foo/bar/%62%61%7A", "/foo/bar/baz", true},       // unreserved characters decoded
        {"/foo/bar/baz", "/foo/bar/%62%61%7A", true},
        {"/a%2Fb", "/a%2fb", true},
        {"/a%2Fb", "/a/b", false}, // a reserved "/" stays encoded
        {"/foo/bar?baz=quz", "/foo/bar?baz=quz", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.path);
        EXPECT_EQ(anyone(std::string("Disallow: ") + row.pattern + "\n").allows(normalizeRobotsPath(row.path)),
                  !row.matches);
    }
}

TEST(RobotsTxtTest, GroupsOfOneCrawlerAreMergedAndOtherRecordsKeepAGroupOpen)
{
    // The byte order mark is skipped, and a rule before any User-agent line belongs to no group. A
    // Sitemap line does not end a group. otherbot and tarnwick share a group even with a
    // Crawl-delay line between them. Both groups that name our crawler are merged, so "/foo",
    // "/bar" and "/baz" are all disallowed, and the "*" group reaches only unnamed crawlers.
    const std::string text = "\xEF\xBB\xBF" // a byte order mark before the first record
                             "Disallow: /before-any-group\n"
                             "User-agent: Tarnwick\n"
                             "Disallow: /foo\n"
                             "Sitemap: https://site.test/sitemap.xml\n"
                             "Disallow: /bar\n"
                             "\n"
                             "User-agent: otherbot\n"
                             "Crawl-delay: 5\n"
                             "User-agent: tarnwick\n"
                             "Disallow: /baz   # a comment\n"
                             "User-agent: *\n"
                             "Disallow: /\n";
    expectPaths(RobotsRules::parse(text, "Tarnwick"),
                {{"/foo", false}, {"/bar", false}, {"/baz", false}, {"/before-any-group", true}, {"/other", true}});
    expectPaths(RobotsRules::parse(text, "otherbot"), {{"/baz", false}, {"/foo", true}});
    expectPaths(RobotsRules::parse(text, "anybot"), {{"/other", false}});
}

TEST(RobotsTxtTest, RobotsTxtItselfIsAlwaysAllowedAndReadingStopsAtTheLimit)
{
    // Even rules that disallow everything let "/robots.txt" itself be fetched.
    EXPECT_TRUE(RobotsRules::disallowAll().allows("/robots.txt"));
    EXPECT_FALSE(RobotsRules::disallowAll().allows("/"));
    std::string text = "User-agent: *\nDisallow: /early\n";
    // Newlines of kRobotsReadLimit bytes push the later rule past the reading limit, so it is
    // never parsed and "/late" stays allowed.
    text += std::string(kRobotsReadLimit, '\n');
    text += "Disallow: /late\n";
    const RobotsRules rules = RobotsRules::parse(text, "Tarnwick");
    EXPECT_FALSE(rules.allows("/early"));
    EXPECT_TRUE(rules.allows("/late"));
}

TEST(RobotsTxtTest, ProductTokenOriginAndPath)
{
    // The token is the first run of letters, "_" and "-" after leading blanks. Any other character
    // ends it, so "my_crawler-2" gives "my_crawler-". Text that begins with something else gives
    // "".
    struct TokenRow {
        const char* userAgent;
        const char* token;
    } const tokens[] = {
        {"Tarnwick v1.3", "Tarnwick"},
        {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "Mozilla"},
        {"Googlebot/2.1 (+http://www.google.com/bot.html)", "Googlebot"},
        {"  my_crawler-2/1.0", "my_crawler-"},
        {"(no product)", ""},
    };
    for (const TokenRow& row : tokens) {
        SCOPED_TRACE(row.userAgent);
        EXPECT_EQ(robotsProductToken(row.userAgent), row.token);
    }

    // The origin keeps only the scheme, host and port, lower-cased. A port is dropped only when it
    // is the default for that scheme, so "https" with 80 keeps it. User info is removed, and a URL
    // with no host gives "".
    struct OriginRow {
        const char* url;
        const char* origin;
    } const origins[] = {
        {"http://Site.TEST/a/b.html?x#y", "http://site.test"},
        {"HTTP://site.test:80/", "http://site.test"},
        {"https://site.test:443/", "https://site.test"},
        {"https://site.test:80/", "https://site.test:80"},
        {"http://user:pw@site.test:8080", "http://site.test:8080"},
        {"mailto:me@site.test", ""},
    };
    for (const OriginRow& row : origins) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(robotsOriginOf(row.url), row.origin);
    }

    // An empty path becomes "/", the query is kept and the fragment is dropped. Raw bytes and
    // blanks are percent-encoded, while "%7E" is decoded to "~".
    struct PathRow {
        const char* url;
        const char* path;
    } const paths[] = {
        {"http://site.test", "/"},
        {"http://site.test?q=1", "/?q=1"},
        {"http://site.test/a/b.html?x=1#frag", "/a/b.html?x=1"},
        {"http://site.test/caf\xC3\xA9 page", "/caf%C3%A9%20page"},
        {"http://site.test/%7Euser/", "/~user/"},
    };
    for (const PathRow& row : paths) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(robotsPathOf(row.url), row.path);
    }
}

TEST(RobotsTxtTest, AReplysStatusDecidesHowItIsObeyed)
{
    const std::string body = "User-agent: *\nDisallow: /x\n";
    // The body disallows "/x", so a row where "/x" is forbidden but "/other" is allowed shows the
    // body was read. A 2xx reply uses the body. Any 4xx, including 401 and 403, and a 3xx left
    // after too many redirects allow everything. A 5xx, no reply at all, or a status of 0 forbid
    // everything.
    struct Row {
        const char* name;
        bool replied;
        int status;
        bool xAllowed;
        bool otherAllowed;
    } const rows[] = {
        {"200: its rules", true, 200, false, true},
        {"206 is a 2xx too", true, 206, false, true},
        {"404: no robots.txt", true, 404, true, true},
        {"401 and 403 are 4xx like any other", true, 403, true, true},
        {"410", true, 410, true, true},
        {"too many redirects: unavailable", true, 301, true, true},
        {"500: the site cannot say", true, 500, false, false},
        {"503", true, 503, false, false},
        {"no reply at all", false, 0, false, false},
        {"a header that is no HTTP reply", true, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RobotsRules rules = robotsRulesForReply(row.replied, row.status, body, "Tarnwick");
        EXPECT_EQ(rules.allows("/x"), row.xAllowed);
        EXPECT_EQ(rules.allows("/other"), row.otherAllowed);
    }
}
