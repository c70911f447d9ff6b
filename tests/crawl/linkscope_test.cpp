#include "crawl/combineurl.h"
#include "crawl/crawldata.h"
#include "crawl/linkscope.h"
#include "crawl/urisplit.h"

#include <gtest/gtest.h>

namespace {

CrawlData startedAt(const std::string& startUrl)
{
    CrawlData data;
    const UriParts parts = splitUri(startUrl);
    data.startHost = parts.host;
    data.startPrefix = uriPrefix(parts);
    return data;
}

} // namespace

TEST(AdmitUrl, ScopeRules)
{
    struct Case {
        const char* start;
        bool stayInPath;
        const char* url;
        const char* queued; // nullptr: refused
    } const cases[] = {
        // The first "www." is ignored on both sides.
        {"http://www.example.org/docs/", false, "http://example.org/a", "http://example.org/a"},
        {"http://example.org/", false, "http://www.example.org/a", "http://www.example.org/a"},
        {"http://www.example.org/docs/", true, "http://example.org/a", nullptr},
        {"http://www.example.org/docs/", true, "http://www.example.org/docs/b", "http://www.example.org/docs/b"},
        // Only the first "www." goes, wherever it stands; what remains must match to the last byte.
        {"http://shop.www.example.org/", false, "http://shop.example.org/a", "http://shop.example.org/a"},
        {"http://www.example.org/", false, "http://www.www.example.org/a", nullptr},
        {"http://www.example.org/", false, "http://example.orh/a", nullptr},
        // Host comparison is exact, letter case included.
        {"http://www.example.org/", false, "HTTP://WWW.EXAMPLE.ORG/x", nullptr},
        {"http://example.org/", false, "http://other.org/", nullptr},
        // Scheme and port are not compared.
        {"http://example.org/", false, "https://example.org:8443/s", "https://example.org:8443/s"},
        // Blanks become %20.
        {"http://example.org/", false, "http://example.org/q?a b", "http://example.org/q?a%20b"},
        // No host, no scope; also when the start host is empty, as in a list scan.
        {"http://example.org/", false, "mailto:me@example.org", nullptr},
        {"", false, "javascript:void(0)", nullptr},
        {"", false, "http://example.org/", nullptr},
        // The prefix keeps the start URL's port.
        {"http://example.org:8080/docs/", true, "http://example.org:8080/docs/x", "http://example.org:8080/docs/x"},
        {"http://example.org:8080/docs/", true, "http://example.org/docs/x", nullptr},
        // Where the HTTP library would read another host than the scope check, the URL is off the
        // site: a backslash before the path, or "://" that is not right after the scheme.
        {"http://example.org/", false, "http://example.org\\@other.org/", nullptr},
        {"http://example.org/", false, "http:/other.org://example.org/", nullptr},
        {"http://example.org/", false, "http:\\\\example.org\\a", nullptr},
        {"http://example.org/", false, "http://example.org/a\\b", "http://example.org/a\\b"},
        // An IPv6 address is a host of its own, not "[".
        {"http://[::1]:8080/", false, "http://[::2]:8080/", nullptr},
        {"http://[::1]:8080/", false, "http://[::1]:8080/a", "http://[::1]:8080/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " | " + c.url);
        CrawlData data = startedAt(c.start);
        const bool admitted = admitUrl(data, c.stayInPath, c.url);
        EXPECT_EQ(admitted, c.queued != nullptr);
        if (c.queued) {
            ASSERT_EQ(data.queue.size(), 1u);
            EXPECT_EQ(data.queue.front(), c.queued);
        } else {
            EXPECT_TRUE(data.queue.empty());
        }
    }
}

TEST(AdmitUrl, KnownUrlsAreRefusedIgnoringCase)
{
    CrawlData data = startedAt("http://example.org/");
    data.seen.add("http://example.org/Seen");
    EXPECT_FALSE(admitUrl(data, false, "http://example.org/SEEN"));
    EXPECT_TRUE(admitUrl(data, false, "http://example.org/page"));
    EXPECT_FALSE(admitUrl(data, false, "http://example.org/PAGE"));
    EXPECT_EQ(data.queue.size(), 1u);
}

TEST(ResolveLocation, RelativeTargetsFollowTheRequest)
{
    struct Case {
        const char* request;
        const char* value;
        const char* target;
    } const cases[] = {
        {"https://h.org/a/b.html", "/c", "https://h.org/c"},
        {"http://h.org:8080/dir/a", "b", "http://h.org:8080/dir/b"},
        {"http://h.org:8080/dir/a", "/x?y=1", "http://h.org:8080/x?y=1"},
        {"http://h.org/dir/a", "../up", "http://h.org/up"},
        {"http://h.org/", "http://other.org/z", "http://other.org/z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " + " + c.value);
        const auto target = resolveLocation(c.request, c.value);
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(*target, c.target);
    }
}

TEST(AdmitUrl, LinksAndRedirectsToAnotherHostInDisguiseStayOut)
{
    // A link and a redirect target that the scope check once read as the start host while the
    // request would have gone to other.org.
    CrawlData data = startedAt("http://site.test/shop/");
    const std::optional<std::string> link = combineUrl("http://site.test/shop/", "http://site.test\\@other.org/");
    ASSERT_TRUE(link.has_value());
    EXPECT_FALSE(admitUrl(data, false, *link));
    const std::optional<std::string> target
        = resolveLocation("http://site.test/shop/a", "http:/other.org://www.site.test/shop/");
    ASSERT_TRUE(target.has_value());
    EXPECT_FALSE(admitUrl(data, false, *target));
    EXPECT_TRUE(data.queue.empty());
}
