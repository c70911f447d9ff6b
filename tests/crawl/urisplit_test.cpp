#include "crawl/urisplit.h"

#include <gtest/gtest.h>

TEST(SplitUri, Parts)
{
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        const char* port;
        const char* path;
        const char* document;
        const char* query;
        const char* rebuilt;
    } const cases[] = {
        {"http://example.org", "http", "example.org", "", "/", "", "", "http://example.org/"},
        {"http://example.org/", "http", "example.org", "", "/", "", "", "http://example.org/"},
        {"https://Example.ORG/Docs/Page.HTML", "https", "Example.ORG", "", "/Docs/", "Page.HTML", "",
         "https://Example.ORG/Docs/Page.HTML"},
        {"http://h:8080/a/b/c.php?x=1/2#frag", "http", "h", "8080", "/a/b/", "c.php", "?x=1/2",
         "http://h:8080/a/b/c.php?x=1/2"},
        // Without "?", a "=" marks where parameters begin.
        {"http://h/a/b=c/d", "http", "h", "", "/a/", "b=c/d", "", "http://h/a/b=c/d"},
        {"http://user:pw@h/x/", "http", "h", "", "/x/", "", "", "http://h/x/"},
        {"http:\\\\h\\dir\\file", "http", "h", "", "/dir/", "file", "", "http://h/dir/file"},
        {"http://h?q=1", "http", "h", "", "/", "", "?q=1", "http://h/?q=1"},
        {"http://", "http", "", "", "/", "", "", "http:///"},
        {"mailto:someone@h", "", "", "", "", "", "", ""},
        {"HTTP://h/", "HTTP", "h", "", "/", "", "", "HTTP://h/"},
        {"http:/\\a@b:1\\c", "http", "b", "1", "/", "c", "", "http://b:1/c"},
        {"x:y://h#f", "x:y", "h", "", "/", "", "", "x:y://h/"},
        // An IPv6 address keeps its colons; the port's colon follows the "]".
        {"http://[::1]:8080/a/b?x", "http", "[::1]", "8080", "/a/", "b", "?x", "http://[::1]:8080/a/b?x"},
        {"http://u@[fe80::2]/", "http", "[fe80::2]", "", "/", "", "", "http://[fe80::2]/"},
        {"http://[::1/", "http", "[", ":1", "/", "", "", "http://[::1/"}, // no "]": the first ":" as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const UriParts parts = splitUri(c.url);
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(uriHost(c.url), c.host) << "the link path's shortcut must find the same host";
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.document, c.document);
        EXPECT_EQ(parts.query, c.query);
        if (!parts.scheme.empty()) {
            EXPECT_EQ(rebuildUri(parts), c.rebuilt);
        }
    }
}

TEST(SplitUri, UserInformationAndPrefix)
{
    const UriParts parts = splitUri("https://me:secret@www.example.org:8443/docs/a.html?x#top");
    EXPECT_EQ(parts.user, "me");
    EXPECT_EQ(parts.password, "secret");
    EXPECT_EQ(parts.fragment, "top");
    EXPECT_EQ(uriPrefix(parts), "https://www.example.org:8443/docs/");
    EXPECT_EQ(rebuildUri(parts), "https://www.example.org:8443/docs/a.html?x");
}
