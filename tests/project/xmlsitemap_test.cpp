/*
 * Tests the XML sitemap writer and its helpers: which rows count as pages, the exact bytes of
 * entries, the escaping of URLs, and the length, count and size limits. Over the count or size
 * limits the output splits into numbered files plus an index. Other tests cover gzip output,
 * warnings for mixed origins, and the rules for numbered names and base URLs. XmlSitemapTest keeps
 * rows through RowsFixture and writes into a TempFolder. Its write helper passes a base URL and a
 * lastmod for the index together with the limits, and results are compared with kXmlHead and
 * kXmlTail, the fixed head and tail of every urlset file.
 */
#include "project/htmlsitemap.h"
#include "project/xmlsitemap.h"

#include "projectfixture.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr std::string_view kXmlHead = "<?xml version='1.0' encoding='UTF-8'?>\r\n"
                                      "<urlset xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
                                      "         xsi:schemaLocation=\"http://www.sitemaps.org/schemas/sitemap/0.9 "
                                      "http://www.sitemaps.org/schemas/sitemap/0.9/sitemap.xsd\"\r\n"
                                      "         xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n";
// The tail opens with its own CRLF, so a file with no entries is the head, an empty line and the
// closing tag.
constexpr std::string_view kXmlTail = "\r\n</urlset>\r\n";

class XmlSitemapTest : public RowsFixture {
protected:
    // Rows http://s.test/p0 ... for `count` sitemap pages, each with today's three tags.
    void fillPages(int count, std::string_view prefix = "http://s.test/p")
    {
        std::vector<TestRow> pages;
        pages.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            pages.push_back(TestRow(std::string(prefix) + std::to_string(i)).tags("2026-12-11", "daily", "0.5"));
        fill(pages);
    }

    std::vector<std::string> write(const std::string& name, const SitemapLimits& limits = {})
    {
        // Returns the paths written: any numbered files first, then the chosen name.
        return writeXmlSitemap({folder.file(name), "https://s.test/maps/", "2026-12-11", limits}, rows, lines);
    }

    TempFolder folder;
};

// Reads in chunks until gzread returns 0 or less. A failed open records a test failure and yields
// empty text.
std::string gunzip(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    std::string text;
    char buffer[65536];
    int got = 0;
    while (file && (got = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    if (file)
        gzclose(file);
    return text;
}

// xmllint's verdict on a file against one of the protocol's published schemas, or nothing when
// the schemas or xmllint are not at hand (a clone on its own).
std::optional<bool> validAgainstSchema(const std::string& file, const char* schema)
{
    // Returns nothing when the schema folder is empty, the schema file is missing or xmllint is
    // not found. --nonet keeps validation offline, and exit status 0 counts as valid.
    const std::filesystem::path schemas(TARNWICK_SCHEMA_DIR);
    if (schemas.empty() || !std::filesystem::exists(schemas / schema)
        || std::system("command -v xmllint >/dev/null 2>&1") != 0)
        return std::nullopt;
    const std::string command
        = "xmllint --noout --nonet --schema '" + (schemas / schema).string() + "' '" + file + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST_F(XmlSitemapTest, TakesOnlySitemapPages)
{
    // Only status 200 rows typed text/html (any case, with parameters) or text/plain are pages.
    // The image, 404, 301 and xhtml rows are left out.
    fill({TestRow("http://s.test/html"), TestRow("http://s.test/upper", 200, "Text/HTML; charset=UTF-8"),
          TestRow("http://s.test/plain", 200, "text/plain"), TestRow("http://s.test/png", 200, "image/png"),
          TestRow("http://s.test/gone", 404), TestRow("http://s.test/moved", 301),
          TestRow("http://s.test/xhtml", 200, "application/xhtml+xml")});
    const std::string xml = buildXmlSitemap(rows, lines);
    for (const char* url : {"html", "upper", "plain"})
        EXPECT_NE(xml.find(std::string("<loc>http://s.test/") + url + "</loc>"), std::string::npos) << url;
    for (const char* url : {"png", "gone", "moved", "xhtml"})
        EXPECT_EQ(xml.find(std::string("http://s.test/") + url), std::string::npos) << url;
    EXPECT_EQ(countSitemapPages(rows, lines), 3);
}

TEST_F(XmlSitemapTest, EntriesByteForByte)
{
    fill({TestRow("http://s.test/?a=1&b='x'\"<>"), TestRow("http://s.test/p").tags("", "", "0.5"),
          TestRow("http://s.test/all").tags("2024-03-05", "daily", "1")});
    // Entries follow display order, and empty tags are left out of an entry. In the URL, &, ', ",
    // < and > become XML entities.
    lines = {2, 0, 1};
    EXPECT_EQ(buildXmlSitemap(rows, lines),
              std::string(kXmlHead)
                  + "<url>\r\n<loc>http://s.test/all</loc>\r\n<lastmod>2024-03-05</lastmod>\r\n"
                    "<changefreq>daily</changefreq>\r\n<priority>1</priority>\r\n</url>\r\n"
                    "<url>\r\n<loc>http://s.test/?a=1&amp;b=&apos;x&apos;&quot;&lt;&gt;</loc>\r\n</url>\r\n"
                    "<url>\r\n<loc>http://s.test/p</loc>\r\n<priority>0.5</priority>\r\n</url>\r\n"
                    "\r\n</urlset>\r\n");
    // Escaping is applied again to text that is already an entity.
    EXPECT_EQ(escapeSitemapUrl("&amp;"), "&amp;amp;");
}

TEST_F(XmlSitemapTest, WithoutPagesTheFileIsTheBareTemplate)
{
    // A 500 row is no page, and an empty line list gives the same bare template.
    fill({TestRow("http://s.test/", 500)});
    const std::string bare = std::string(kXmlHead) + std::string(kXmlTail);
    EXPECT_EQ(buildXmlSitemap(rows, lines), bare);
    EXPECT_EQ(buildXmlSitemap(rows, {}), bare);
    // Even with no pages one file is written, holding the bare template.
    EXPECT_EQ(write("empty.xml"), std::vector<std::string>{folder.file("empty.xml")});
    EXPECT_EQ(readBytes(folder.file("empty.xml")), bare);
}

TEST(SitemapUrls, BytesOutsidePrintableAsciiArePercentEncoded)
{
    struct Case {
        std::string url;
        std::string loc;
    } const cases[] = {
        {"http://s.test/?q=caf\xE9", "http://s.test/?q=caf%E9"},
        {"http://s.test/caf%C3%A9?x=%e9", "http://s.test/caf%C3%A9?x=%e9"}, // existing escapes stay
        {"http://s.test/a\r\nb\tc\x7F", "http://s.test/a%0D%0Ab%09c%7F"},
        {"http://s.test/\xFF\x80?a=1&b=<'\">", "http://s.test/%FF%80?a=1&amp;b=&lt;&apos;&quot;&gt;"},
        {"http://s.test/ ~!$()*+,;=:@{}|^`", "http://s.test/ ~!$()*+,;=:@{}|^`"},
        // What validators refuse: a "%" that starts no escape, brackets after the host, a second "#".
        {"http://s.test/100%?p=%4", "http://s.test/100%25?p=%254"},
        {"http://[::1]:8080/a[1]?b[]=2", "http://[::1]:8080/a%5B1%5D?b%5B%5D=2"},
        {"http://s.test/a#b#c", "http://s.test/a#b%23c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(escapeSitemapUrl(c.url), c.loc);
    }
}

TEST_F(XmlSitemapTest, EveryByteValueGivesAWellFormedValidSitemap)
{
    std::vector<TestRow> pages;
    // One row per byte value from 1 to 255, each placed in both the path and the query.
    for (int byte = 1; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        pages.push_back(TestRow(std::string("http://s.test/path") + c + "x?q=" + c + "&r=" + std::to_string(byte)));
    }
    fill(pages);
    const std::string xml = buildXmlSitemap(rows, lines);
    for (const char c : xml) {
        const auto byte = static_cast<unsigned char>(c);
        // Every output byte must be printable ASCII, CR or LF.
        ASSERT_TRUE(byte < 0x80 && (byte >= 0x20 || c == '\r' || c == '\n')) << "raw byte " << int(byte);
    }
    write("bytes.xml");
    // The schema check runs only where the schema and xmllint are at hand.
    if (const auto valid = validAgainstSchema(folder.file("bytes.xml"), "sitemap.xsd")) {
        EXPECT_TRUE(*valid);
    }
    // The text list carries the same form.
    EXPECT_EQ(buildUrlList(rows, lines).substr(0, 24), "http://s.test/path%01x?q");
}

TEST_F(XmlSitemapTest, LocationsTheSchemaRefusesAreLeftOutAndCounted)
{
    // The prefix is 14 bytes, so the URL is exactly kMaxSitemapLocation long and is kept. One byte
    // more is refused.
    const std::string longest = "http://s.test/" + std::string(kMaxSitemapLocation - 14, 'a');
    fill({TestRow(longest), TestRow(longest + "a"), TestRow("http://s.test/" + std::string(700, '\xE9'))});
    const XmlSitemapPlan plan = planXmlSitemap(rows, lines);
    EXPECT_EQ(plan.pages, 1);
    EXPECT_EQ(plan.tooLong, 2) << "700 bytes of 0xE9 are 2100 characters once encoded";
    EXPECT_NE(buildXmlSitemap(rows, lines).find(longest + "</loc>"), std::string::npos);
    EXPECT_EQ(xmlSitemapWarnings(plan, sitemapOrigins(rows, lines)),
              std::vector<std::string>{"2 pages were left out of the XML sitemap: the protocol takes URLs of up "
                                       "to 2048 characters."});
}

TEST_F(XmlSitemapTest, SplitsAtTheProtocolsUrlCount)
{
    struct Case {
        int pages;
        int files; // sitemap files; more than one come with an index
    } const cases[] = {{50000, 1}, {50001, 2}, {100000, 2}, {100001, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        fillPages(c.pages);
        const XmlSitemapPlan plan = planXmlSitemap(rows, lines);
        EXPECT_EQ(plan.pages, c.pages);
        EXPECT_EQ(plan.files, c.files);
    }
    fillPages(50000);
    EXPECT_EQ(write("s.xml"), std::vector<std::string>{folder.file("s.xml")});
    // A single file has no index and matches buildXmlSitemap byte for byte.
    EXPECT_EQ(readBytes(folder.file("s.xml")), buildXmlSitemap(rows, lines)) << "one file: the bytes of old";
}

TEST_F(XmlSitemapTest, SplitFilesAndTheirIndex)
{
    fillPages(50001);
    const std::vector<std::string> written = write("site.xml");
    ASSERT_EQ(
        written,
        (std::vector<std::string>{folder.file("site-1.xml"), folder.file("site-2.xml"), folder.file("site.xml")}));
    const std::string first = readBytes(folder.file("site-1.xml"));
    const std::string second = readBytes(folder.file("site-2.xml"));
    EXPECT_EQ(first.substr(0, kXmlHead.size()), kXmlHead);
    EXPECT_EQ(second,
              std::string(kXmlHead)
                  + "<url>\r\n<loc>http://s.test/p50000</loc>\r\n<lastmod>2026-12-11</lastmod>\r\n"
                    "<changefreq>daily</changefreq>\r\n<priority>0.5</priority>\r\n</url>\r\n"
                  + std::string(kXmlTail));
    // The two files together hold every entry of the one big file, in order.
    const std::string whole = buildXmlSitemap(rows, lines);
    const auto body = [](const std::string& text) {
        return text.substr(kXmlHead.size(), text.size() - kXmlHead.size() - kXmlTail.size());
    };
    EXPECT_EQ(body(first) + body(second), body(whole));
    // Each index entry's location is the base URL plus the numbered file name, with the lastmod
    // passed to write.
    EXPECT_EQ(readBytes(folder.file("site.xml")),
              "<?xml version='1.0' encoding='UTF-8'?>\r\n"
              "<sitemapindex xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\r\n"
              "         xsi:schemaLocation=\"http://www.sitemaps.org/schemas/sitemap/0.9 "
              "http://www.sitemaps.org/schemas/sitemap/0.9/siteindex.xsd\"\r\n"
              "         xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n"
              "<sitemap>\r\n<loc>https://s.test/maps/site-1.xml</loc>\r\n<lastmod>2026-12-11</lastmod>\r\n"
              "</sitemap>\r\n"
              "<sitemap>\r\n<loc>https://s.test/maps/site-2.xml</loc>\r\n<lastmod>2026-12-11</lastmod>\r\n"
              "</sitemap>\r\n"
              "</sitemapindex>\r\n");
    if (const auto valid = validAgainstSchema(folder.file("site.xml"), "siteindex.xsd")) {
        EXPECT_TRUE(*valid);
    }
    if (const auto valid = validAgainstSchema(folder.file("site-2.xml"), "sitemap.xsd")) {
        EXPECT_TRUE(*valid);
    }
}

TEST_F(XmlSitemapTest, TheByteLimitCanSplitBeforeTheUrlCount)
{
    fillPages(10);
    const std::string one = buildXmlSitemap(rows, {lines.data(), 1});
    const size_t entryBytes = one.size() - kXmlHead.size() - kXmlTail.size();
    // Room for exactly three entries per file.
    const SitemapLimits limits{50000, kXmlHead.size() + 3 * entryBytes + kXmlTail.size()};
    EXPECT_EQ(planXmlSitemap(rows, lines, limits).files, 4);
    const std::vector<std::string> written = write("s.xml", limits);
    ASSERT_EQ(written.size(), 5u);
    for (size_t i = 0; i + 1 < written.size(); ++i)
        EXPECT_LE(std::filesystem::file_size(written[i]), limits.maxBytes) << written[i];
    // A file may reach maxBytes exactly, so the limit is inclusive.
    EXPECT_EQ(std::filesystem::file_size(written[0]), limits.maxBytes) << "a full file uses all of it";
    // Room for seven more entries makes 3 + 7 = 10 fit, so one file suffices.
    EXPECT_EQ(planXmlSitemap(rows, lines, {50000, limits.maxBytes + 7 * entryBytes}).files, 1);
}

TEST_F(XmlSitemapTest, GzipRoundTrip)
{
    fillPages(7);
    EXPECT_EQ(write("s.xml.gz"), std::vector<std::string>{folder.file("s.xml.gz")});
    EXPECT_EQ(gunzip(folder.file("s.xml.gz")), buildXmlSitemap(rows, lines));

    // Three URLs per file, with the byte limit set high enough that only the count splits. Seven
    // pages give 3, 3 and 1.
    const SitemapLimits threePerFile{3, 52428800};
    const std::vector<std::string> written = write("big.XML.GZ", threePerFile);
    // Numbered names keep the chosen name's .XML.GZ spelling.
    ASSERT_EQ(written,
              (std::vector<std::string>{folder.file("big-1.XML.GZ"), folder.file("big-2.XML.GZ"),
                                        folder.file("big-3.XML.GZ"), folder.file("big.XML.GZ")}));
    std::string entries;
    for (size_t i = 0; i < 3; ++i) {
        const std::string part = gunzip(written[i]);
        entries += part.substr(kXmlHead.size(), part.size() - kXmlHead.size() - kXmlTail.size());
    }
    const std::string whole = buildXmlSitemap(rows, lines);
    EXPECT_EQ(entries, whole.substr(kXmlHead.size(), whole.size() - kXmlHead.size() - kXmlTail.size()));
    // The index is compressed too, and points at the compressed names.
    EXPECT_NE(gunzip(written[3]).find("<loc>https://s.test/maps/big-3.XML.GZ</loc>"), std::string::npos);
}

TEST_F(XmlSitemapTest, PagesOnSeveralSchemesAndHostsAreWrittenButReported)
{
    // The 404 row is no page. Host case is ignored, but a written port makes a separate origin.
    fill({TestRow("https://www.s.test/a"), TestRow("https://www.s.test/b"), TestRow("http://s.test/c"),
          TestRow("https://WWW.S.TEST:443/d"), TestRow("https://www.s.test/e", 404)});
    EXPECT_EQ(planXmlSitemap(rows, lines).pages, 4);
    // Each origin is listed with its page count, in order of first appearance.
    EXPECT_EQ(xmlSitemapWarnings(planXmlSitemap(rows, lines), sitemapOrigins(rows, lines)),
              std::vector<std::string>{"The sitemap's pages lie on 3 schemes and hosts, where search engines "
                                       "expect one: https://www.s.test (2 pages) http://s.test (1 page) "
                                       "https://www.s.test:443 (1 page)."});
    fill({TestRow("https://www.s.test/a"), TestRow("https://www.S.test/b")});
    EXPECT_TRUE(xmlSitemapWarnings(planXmlSitemap(rows, lines), sitemapOrigins(rows, lines)).empty());
}

TEST(SitemapNames, NumberedFilesSitBesideTheChosenOne)
{
    struct Case {
        const char* chosen;
        const char* second;
    } const cases[] = {
        {"sitemap.xml", "sitemap-2.xml"},
        {"/srv/www/sitemap.xml.gz", "/srv/www/sitemap-2.xml.gz"},
        {"/srv/v1.2/map.XML", "/srv/v1.2/map-2.XML"},
        {"sitemap", "sitemap-2"},
        {"dump.gz", "dump-2.gz"},
        {".xml", ".xml-2"}, // a hidden name is all stem
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(numberedSitemapName(c.chosen, 2), c.second);
    }
}

TEST(SitemapNames, BaseUrls)
{
    struct Case {
        const char* text;
        std::optional<std::string> base;
    } const cases[] = {
        {"https://www.s.test", "https://www.s.test/"},
        {"http://s.test:8080/maps", "http://s.test:8080/maps/"},
        {" HTTPS://s.test/maps/ ", "HTTPS://s.test/maps/"},
        {"ftp://s.test/", std::nullopt},     // not http or https
        {"s.test/maps/", std::nullopt},      // not absolute
        {"https:///maps/", std::nullopt},    // no host
        {"https://s.test/?x", std::nullopt}, // a query has no place in a folder
        {"https://s.test/a b/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sitemapBaseUrl(c.text), c.base);
    }
    // Keeps the scheme, the lowercased host and the port, then a slash, and drops the path and
    // query. A non-web URL gives an empty text.
    EXPECT_EQ(defaultSitemapBase("http://Site.Test:8089/docs/index.html?x"), "http://site.test:8089/");
    EXPECT_EQ(defaultSitemapBase("mailto:x@s.test"), "");
}

} // namespace
