/*
 * Checks parseCrawlCommandLine, which turns an argument list (program name first) and today's date
 * into an outcome, the crawl options and a message. The tests cover the defaults, the four sitemap
 * rule switches and the lastmod modes, value options and their off forms, usage errors, and help
 * and version. Every call passes the same fixed date, so the default Last Modified value can be
 * compared with it.
 */
#include "cli/crawloptions.h"

#include <gtest/gtest.h>

namespace {

// Puts the program name first, as a real argument list has it, and passes a fixed date as today so
// the results do not follow the clock.
ParsedCommandLine parse(std::initializer_list<const char*> args)
{
    QStringList list{QStringLiteral("tarnwick-crawl")};
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return parseCrawlCommandLine(list, "2026-12-11");
}

} // namespace

TEST(CrawlOptions, DefaultsAreTheFirstRunSettings)
{
    const auto p = parse({"http://127.0.0.1/"});
    ASSERT_EQ(p.outcome, ParsedCommandLine::Outcome::Run);
    EXPECT_EQ(p.options.startUrl, "http://127.0.0.1/");
    EXPECT_EQ(p.options.connections, 20);
    EXPECT_EQ(p.options.httpVersion, "1.1");
    EXPECT_EQ(p.options.userAgent, "Tarnwick v1.3");
    EXPECT_EQ(p.options.maxRedirects, 10);
    EXPECT_EQ(p.options.timeoutSeconds, 30);
    // maxLength holds no value unless --max-length is given.
    EXPECT_FALSE(p.options.maxLength);
    EXPECT_EQ(p.options.lastmod, "2026-12-11");
    EXPECT_EQ(p.options.changefreq, "daily");
    EXPECT_EQ(p.options.priority, "0.5");
    EXPECT_EQ(p.options.sitemapRules, SitemapRules{}) << "every sitemap rule is off";
}

TEST(CrawlOptions, SitemapRules)
{
    // Each row gives the arguments placed before the start URL, the expected rules in field order
    // (lastModifiedFromServer, obeyRobots, skipNoindex, skipNoncanonical) and the expected
    // lastmod.
    struct Row {
        std::vector<const char*> args;
        SitemapRules rules;
        const char* lastmod; // nullptr: the tag is off
    } const rows[] = {
        {{"--lastmod", "server"}, {true, false, false, false}, "2026-12-11"}, // today where a reply has no date
        {{"--robots"}, {false, true, false, false}, "2026-12-11"},
        {{"--skip-noindex"}, {false, false, true, false}, "2026-12-11"},
        {{"--skip-noncanonical"}, {false, false, false, true}, "2026-12-11"},
        {{"--skip-noncanonical", "--robots", "--lastmod", "server", "--skip-noindex"},
         {true, true, true, true},
         "2026-12-11"},
        {{"--lastmod", "server", "--lastmod", "off"}, {}, nullptr}, // the last value counts
    };
    for (const Row& row : rows) {
        QStringList list{QStringLiteral("tarnwick-crawl")};
        std::string trace;
        for (const char* a : row.args) {
            list << QString::fromUtf8(a);
            trace += std::string(a) + ' ';
        }
        SCOPED_TRACE(trace);
        // The start URL goes last, after every option of the row.
        list << QStringLiteral("http://a/");
        const auto p = parseCrawlCommandLine(list, "2026-12-11");
        ASSERT_EQ(p.outcome, ParsedCommandLine::Outcome::Run) << p.message;
        EXPECT_EQ(p.options.sitemapRules, row.rules);
        if (row.lastmod)
            EXPECT_EQ(p.options.lastmod, row.lastmod);
        else
            EXPECT_FALSE(p.options.lastmod);
    }
    // The mode words are matched with their case: "Server" is neither server nor a date, so it is
    // a usage error that names the accepted forms.
    const auto wrong = parse({"--lastmod", "Server", "http://a/"});
    EXPECT_EQ(wrong.outcome, ParsedCommandLine::Outcome::UsageError);
    EXPECT_NE(wrong.message.find("--lastmod takes a date YYYY-MM-DD, server or off"), std::string::npos);
    const std::string help = parse({"--help"}).message;
    // The help text must mention each sitemap switch and what server means for --lastmod.
    for (const char* option : {"--robots", "--skip-noindex", "--skip-noncanonical", "server: the date of each reply"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.find(option), std::string::npos);
    }
}

TEST(CrawlOptions, ValuesAndOffSwitches)
{
    // Every value option at once; --lastmod off and --priority off leave those fields holding no
    // value.
    const auto p = parse({"--list",         "urls.txt", "--connections", "40",     "--http-version", "1.0",
                          "--exclude",      "a",        "--exclude",     "B",      "--max-length",   "10",
                          "--lastmod",      "off",      "--changefreq",  "weekly", "--priority",     "off",
                          "--stay-in-path", "--quiet",  "--csv",         "out.csv"});
    ASSERT_EQ(p.outcome, ParsedCommandLine::Outcome::Run) << p.message;
    EXPECT_EQ(p.options.listFile, "urls.txt");
    EXPECT_EQ(p.options.connections, 40);
    EXPECT_EQ(p.options.httpVersion, "1.0");
    EXPECT_EQ(p.options.excludes, (std::vector<std::string>{"a", "B"}));
    EXPECT_EQ(p.options.maxLength, 10);
    EXPECT_FALSE(p.options.lastmod);
    EXPECT_EQ(p.options.changefreq, "weekly");
    EXPECT_FALSE(p.options.priority);
    EXPECT_TRUE(p.options.stayInPath);
    EXPECT_TRUE(p.options.quiet);
    EXPECT_EQ(p.options.csvFile, "out.csv");
    EXPECT_EQ(p.options.sitemapBase, "");
    // A base without a trailing slash gets one added.
    EXPECT_EQ(parse({"--sitemap-base", "https://cdn.test/maps", "http://a/"}).options.sitemapBase,
              "https://cdn.test/maps/");
}

TEST(CrawlOptions, UsageErrors)
{
    // Bounds shown here together with the values above: connections 1 to 40 (40 passes),
    // max-length at least 10 (10 passes), max-redirects at least 1. A timeout of 181 is over its
    // limit, and an option name where a value belongs is an error.
    const std::vector<std::vector<const char*>> bad = {
        {},                                    // no start URL
        {"http://a/", "http://b/"},            // two start URLs
        {"--list", "f", "http://a/"},          // both forms
        {"--connections", "0", "http://a/"},   // below range
        {"--connections", "41", "http://a/"},  // above range
        {"--connections", "ten", "http://a/"}, // not a number
        {"--timeout", "181", "http://a/"},
        {"--max-redirects", "0", "http://a/"},
        {"--max-length", "9", "http://a/"},
        {"--http-version", "2", "http://a/"},
        {"--changefreq", "sometimes", "http://a/"},
        {"--priority", "1.0", "http://a/"}, // the list says "1", not "1.0"
        {"--lastmod", "2026-13-01", "http://a/"},
        {"--no-such-option", "http://a/"},
        {"--sitemap-base", "maps/", "http://a/"}, // not absolute
        {"--sitemap-base", "ftp://a/maps/", "http://a/"},
        {"--txt", "--csv", "x", "http://a/"}, // an option where a file name belongs
        {"--exclude", "--quiet", "http://a/"},
        {"--xml", "s.xml", "--txt", "s.xml", "http://a/"}, // one file for two outputs
    };
    for (const auto& args : bad) {
        QStringList list{QStringLiteral("tarnwick-crawl")};
        std::string trace;
        for (const char* a : args) {
            list << QString::fromUtf8(a);
            trace += std::string(a) + ' ';
        }
        SCOPED_TRACE(trace);
        const auto p = parseCrawlCommandLine(list, "2026-12-11");
        EXPECT_EQ(p.outcome, ParsedCommandLine::Outcome::UsageError);
        // Each usage error carries the usage text.
        EXPECT_NE(p.message.find("Usage:"), std::string::npos);
    }
}

TEST(CrawlOptions, HelpAndVersionExitCleanly)
{
    EXPECT_EQ(parse({"--help"}).outcome, ParsedCommandLine::Outcome::ExitOk);
    const auto v = parse({"--version"});
    EXPECT_EQ(v.outcome, ParsedCommandLine::Outcome::ExitOk);
    // The version line ends with a newline.
    EXPECT_EQ(v.message, "tarnwick-crawl 1.3\n");
}
