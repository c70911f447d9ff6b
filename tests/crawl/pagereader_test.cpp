// Page reading: the page text, the link filter and the title on their own, the reader's hand-over
// to its worker with a hand-made slot, and link discovery through a whole scan.
#include "crawl/pagereader.h"
#include "crawl/urlset.h"

#include "crawlfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <random>

// Every LF, CR or CR LF becomes CR LF, and a last line gets one too. "a\n\r\nb\r" counts LF and
// then CR LF as two breaks, and the NUL in the last case ends the text after "b".
TEST(PageText, LinesJoinedWithCrLfAndEndingAtNul)
{
    struct Case {
        std::string body;
        std::string text;
    } const cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"a\r\rb", "a\r\n\r\nb\r\n"},
        {"a\n\r\nb\r", "a\r\n\r\nb\r\n"},
        {"\r\n\n", "\r\n\r\n"},
        {std::string("a\nb\0c\nd", 7), "a\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(pageText(c.body), c.text);
    }
}

// filterLink resolves the href against the page, cuts the fragment and replaces each "&amp;" with
// "&". Only then does it apply the length limit and the exclusions to what it would offer.
TEST(FilterLink, ResolvedCutCleanedThenFiltered)
{
    ProjectSettings filters;
    filters.maxLengthOn = true;
    filters.maxLength = 30;
    filters.exclusionsOn = true;
    filters.exclusions = {"", "PRIVATE"};             // an empty exclusion excludes nothing
    const std::string page = "http://site.test/dir/"; // 21 characters
    struct Case {
        const char* href;
        const char* offered; // nullptr: dropped
    } const cases[] = {
        {"a.html", "http://site.test/dir/a.html"},
        {"a.html#top", "http://site.test/dir/a.html"},
        {"q?a=1&amp;b=2", "http://site.test/dir/q?a=1&b=2"},
        {"q?a&amp;amp;b", "http://site.test/dir/q?a&amp;b"}, // one pass, never rescanned
        // The length limit applies to the URL as offered: without its fragment, "&amp;" shortened.
        {"123456789#a-long-fragment", "http://site.test/dir/123456789"},
        {"1234567890", nullptr},
        {"q?&amp;&amp;", "http://site.test/dir/q?&&"},
        {"private", nullptr},
        {"/Private.html", nullptr},
        {"mailto:me@site.test", nullptr},
        {"http://other.test/", "http://other.test/"}, // scope is the admission's business
    };
    // Length traces: "123456789" gives 21 + 9 = 30 characters and passes, "1234567890" gives 31
    // and is dropped, and "q?&amp;&amp;" is 33 characters before decoding but 25 after, so it
    // passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        const std::optional<std::string> offered = filterLink(page, c.href, filters);
        ASSERT_EQ(offered.has_value(), c.offered != nullptr) << offered.value_or(std::string());
        if (c.offered) {
            EXPECT_EQ(*offered, c.offered);
        }
        // Appended after other text, only the link's own URL is measured and searched.
        std::string buffer = "PRIVATE";
        // The buffer already holds "PRIVATE", so an exclusion that searched the whole buffer would
        // drop every link; a dropped link must also leave the buffer exactly as it was.
        EXPECT_EQ(appendFilteredLink(buffer, page, c.href, filters), c.offered != nullptr);
        EXPECT_EQ(buffer, "PRIVATE" + offered.value_or(std::string()));
    }

    // Switched off, neither filter drops anything.
    filters.maxLengthOn = false;
    filters.exclusionsOn = false;
    // The same link, 52 characters long and containing "private", passes once both switches are
    // off.
    EXPECT_EQ(filterLink(page, "private/a-rather-long-name.html", filters).value_or(std::string()),
              "http://site.test/dir/private/a-rather-long-name.html");
}

// decodeTitle first converts from the content type's charset and then decodes references. Names
// are matched regardless of case, so "&LT;" gives "<" and "&apos;" gives an apostrophe.
TEST(DecodeTitle, CharsetThenReferences)
{
    struct Case {
        const char* innerText;
        const char* contentType;
        const char* title;
    } const cases[] = {
        {"Tom &amp;amp; Jerry", "text/html", "Tom & Jerry"}, // decoded, then once more
        {"A &quot;B&quot; &LT;C&gt; &apos;d&apos;", "text/html", "A \"B\" <C> 'd'"},
        {"\xcc\xe8\xf0", "text/html; charset=windows-1251", "\xd0\x9c\xd0\xb8\xd1\x80"},
        {"Caf\xe9", "text/html", "Caf\xe9"}, // no charset: the bytes stay
        {"Caf\xe9", "", "Caf\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.innerText);
        EXPECT_EQ(decodeTitle(c.innerText, c.contentType), c.title);
    }
    // No NUL reaches a title, raw or from a reference (65536 keeps only its low 16 bits: 0).
    for (const std::string& nul :
         {std::string("A\0B", 3), std::string("A&#0;B"), std::string("A&#x0;B"), std::string("A&#65536;B")}) {
        SCOPED_TRACE(nul);
        // A raw NUL and references to 0, hex 0 or 65536 are all dropped, leaving the two letters
        // around them joined.
        EXPECT_EQ(decodeTitle(nul, "text/html"), "AB");
    }
}

// A page reader over slots made by hand: no controller, no client.
class PageReaderTest : public ::testing::Test {
protected:
    // The start host is site.test, and the page-read handler records each slot number handed back,
    // so tests see which slots finished and in what order.
    PageReaderTest()
    {
        data.startHost = "site.test";
        reader.setPageReadHandler([this](int slotNumber) { pagesRead.push_back(slotNumber); });
    }

    // Fills slot kSlot with links /p0, /p1 and so on, followed by a title. It clears any title or
    // body an earlier read left, so a stale title cannot pass, and pads the body so the worker
    // reads it.
    ConnectionSlot& pageWithLinks(int links)
    {
        ConnectionSlot& slot = data.slot(kSlot);
        slot.url = "http://site.test/";
        slot.title.clear();
        slot.body.clear();
        for (int i = 0; i < links; ++i)
            slot.body += "<a href=\"/p" + std::to_string(i) + "\">" + std::to_string(i) + "</a>\n";
        slot.body += "<title>The title</title>";
        padForTheWorker(slot.body);
        return slot;
    }

    // Small pages are read at once; blanks at the end make a page one for the worker.
    static void padForTheWorker(std::string& body) { body.append(PageReader::kReadInPlaceBytes, ' '); }

    // Runs the event loop until the slot's findings are in.
    static bool waitUntilRead(const ConnectionSlot& slot)
    {
        QElapsedTimer clock;
        clock.start();
        // Polls the event loop in 10 ms steps for at most 10 seconds; returning false on time-out
        // lets the caller's ASSERT fail instead of hanging.
        while (slot.parsing && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !slot.parsing;
    }

    // The slot number that pagesRead is expected to report back.
    static constexpr int kSlot = 3;
    CrawlData data;
    ProjectSettings settings;
    std::vector<std::string> admitted;
    std::vector<int> pagesRead;
    std::function<void()> onAdmit;
    // Checks the hash handed with each URL, records the URL, then runs onAdmit if a test set one,
    // so a test can look at the slot at the moment of each hand-over.
    PageReader reader{data, settings, [this](std::string_view url, std::uint64_t hash) {
                          // The seen set files the URL under this hash without taking it again.
                          EXPECT_EQ(hash, UrlSet::hashOf(url)) << url;
                          admitted.emplace_back(url);
                          if (onAdmit)
                              onAdmit();
                      }};
};

TEST_F(PageReaderTest, PageIsReadAwayFromTheEventLoopAndItsFindingsArriveThroughIt)
{
    reader.startNewScan();
    ConnectionSlot& slot = pageWithLinks(2);
    std::vector<bool> parsingSeen;
    onAdmit = [&] { parsingSeen.push_back(slot.parsing); };
    reader.readPage(slot, false);
    // A padded page goes to the worker: readPage returns with parsing still set and before any
    // link is admitted.
    EXPECT_TRUE(slot.parsing);
    EXPECT_TRUE(admitted.empty()) << "findings wait for the event loop";
    ASSERT_TRUE(waitUntilRead(slot));
    EXPECT_EQ(parsingSeen, (std::vector<bool>{true, true})) << "dispatch stays off the slot until its links are in";
    EXPECT_EQ(admitted, (std::vector<std::string>{"http://site.test/p0", "http://site.test/p1"}));
    // Once parsing clears, the title is set, the slot is reported back once and its body has been
    // emptied.
    EXPECT_EQ(slot.title, "The title");
    EXPECT_EQ(pagesRead, (std::vector<int>{kSlot}));
    EXPECT_TRUE(slot.body.empty());
}

TEST_F(PageReaderTest, SmallPageIsReadAtOnce)
{
    reader.startNewScan();
    ConnectionSlot& slot = data.slot(kSlot);
    slot.url = "http://site.test/";
    slot.body = R"(<title>Small</title><a href="/x">x</a>)";
    reader.readPage(slot, false);
    // Without padding the page is read inside readPage: parsing is never left set, and the link,
    // the title and the report are all in when it returns.
    EXPECT_FALSE(slot.parsing);
    EXPECT_EQ(admitted, (std::vector<std::string>{"http://site.test/x"}));
    EXPECT_EQ(slot.title, "Small");
    EXPECT_EQ(pagesRead, (std::vector<int>{kSlot}));
}

TEST_F(PageReaderTest, ALinkRepeatedOnAPageIsHandedOnOnce)
{
    reader.startNewScan();
    ConnectionSlot& slot = data.slot(kSlot);
    slot.url = "http://site.test/";
    // In 1000 copies of the same four links, /a and /A are one URL ignoring case, and /B and
    // /b#top are one once the fragment is cut, so only the first spelling of each is handed on.
    for (int i = 0; i < 1000; ++i)
        slot.body += R"(<a href="/a">a</a><a href="/B">b</a><a href="/b#top">b</a><a href="/A">a</a>)";
    reader.readPage(slot, false);
    ASSERT_TRUE(waitUntilRead(slot));
    EXPECT_EQ(admitted, (std::vector<std::string>{"http://site.test/a", "http://site.test/B"}))
        << "letter case aside, as the queue compares";
}

TEST_F(PageReaderTest, ALinkAnEarlierPageOfTheScanHandedOnIsNotHandedOnAgain)
{
    // Whatever was handed on is in the seen set for the rest of the scan; a new scan starts
    // with an empty one, so its pages hand everything on again.
    const auto read = [this](const std::string& links) {
        // Each read fills the same slot with the given links, pads it for the worker and waits
        // until it is read.
        ConnectionSlot& slot = data.slot(kSlot);
        slot.url = "http://site.test/";
        slot.body = links;
        padForTheWorker(slot.body);
        reader.readPage(slot, false);
        return waitUntilRead(slot);
    };
    reader.startNewScan();
    ASSERT_TRUE(read(R"(<a href="/a">a</a><a href="/b">b</a>)"));
    // The second page's /B matches /b from the first ignoring case, and its /a was already handed
    // on, so only /c is new.
    ASSERT_TRUE(read(R"(<a href="/B">b</a><a href="/c">c</a><a href="/a">a</a>)"));
    EXPECT_EQ(admitted, (std::vector<std::string>{"http://site.test/a", "http://site.test/b", "http://site.test/c"}));
    admitted.clear();
    reader.startNewScan();
    ASSERT_TRUE(read(R"(<a href="/b">b</a>)"));
    EXPECT_EQ(admitted, (std::vector<std::string>{"http://site.test/b"}));
}

TEST_F(PageReaderTest, ALinkWrittenAlikeIsHandedOnWhereverItLeadsElsewhere)
{
    // The worker remembers links as written, with what of the page's URL they are read
    // against; the same words must still reach a URL that no page has handed on yet.
    struct Page {
        const char* url;
        const char* links;
    } const pages[] = {
        {"http://site.test/x/1", R"(<a href="p">p</a><a href="/q?a&amp;b">q</a><a href="/R">r</a><a href="s#1">s</a>)"},
        {"http://site.test/y/2", R"(<a href="p">p</a><a href="/q?a&AMP;b">q</a><a href="/R">r</a>)"},
        {"http://site.test/x/3", R"(<a href="p">p</a><a href="/q?a&amp;b">q</a><a href="/r">r</a><a href="s#2">s</a>)"},
        // White space before a fragment is kept, and trimmed away without one.
        {"http://site.test/x/4", R"(<a href="t #1">t</a><a href="t ">t</a>)"},
    };
    reader.startNewScan();
    for (const Page& page : pages) {
        ConnectionSlot& slot = data.slot(kSlot);
        slot.url = page.url;
        slot.body = page.links;
        padForTheWorker(slot.body);
        reader.readPage(slot, false);
        ASSERT_TRUE(waitUntilRead(slot));
    }
    // Traced: page 1 hands on p, the decoded q, R and s. Page 2 reads p against /y/ and reaches a
    // new URL, and its "&AMP;" is not decoded, so it makes a URL of its own. Page 3 adds nothing,
    // since /r is /R ignoring case and s#2 is s. Page 4 turns the blank in "t #1" into %20 but
    // trims "t ".
    EXPECT_EQ(admitted,
              (std::vector<std::string>{"http://site.test/x/p", "http://site.test/q?a&b", "http://site.test/R",
                                        "http://site.test/x/s", "http://site.test/y/p", "http://site.test/q?a&AMP;b",
                                        "http://site.test/x/t%20", "http://site.test/x/t"}));
}

TEST_F(PageReaderTest, ACanonicalUrlIsHandedOnWhereItStandsAmongTheLinks)
{
    // The worker looks its links up together once the page is read; a canonical URL found
    // meanwhile still goes after the links before it, as on a page read at once.
    settings.sitemapRules.skipNoncanonical = true;
    reader.startNewScan();
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large ? "read by the worker" : "read at once");
        admitted.clear();
        ConnectionSlot& slot = data.slot(kSlot);
        slot.url = "http://site.test/page";
        slot.body = R"(<a href="/1">1</a><link rel="canonical" href="/c"><a href="/2">2</a>)";
        if (large)
            padForTheWorker(slot.body);
        reader.readPage(slot, false);
        ASSERT_TRUE(waitUntilRead(slot));
        // The canonical link sits between the two anchors, and both passes must hand on /1, /c and
        // /2 in that order.
        EXPECT_EQ(admitted,
                  (std::vector<std::string>{"http://site.test/1", "http://site.test/c", "http://site.test/2"}));
    }
}

TEST_F(PageReaderTest, ABodyWithoutCrYieldsWhatItsPageTextWould)
{
    // A body without CRs is parsed as received. Its page text would have a CR before every LF,
    // as has the same body written with CR LF, which is parsed as its page text: both must yield
    // the same URLs, title and signals, line breaks in attribute values and titles included.
    settings.sitemapRules.skipNoindex = true;
    settings.sitemapRules.skipNoncanonical = true;
    // The pieces are fragments of links, titles, canonical and robots tags, comments, scripts and
    // references, so random bodies split tags, values and titles with line breaks.
    const char* const pieces[] = {"<a href=\"/p",
                                  "<a href=\"q",
                                  "\">",
                                  "</a>",
                                  "<title>",
                                  "</title>",
                                  "\n",
                                  "\n",
                                  " ",
                                  "x",
                                  "<link rel=\"canonical\" href=\"/c",
                                  "<meta name=\"robots\" content=\"no",
                                  "index\">",
                                  "\"",
                                  "=",
                                  "<",
                                  ">",
                                  "/",
                                  "<!--",
                                  "-->",
                                  "<script>",
                                  "</script>",
                                  "&amp;"};
    struct Findings {
        std::vector<std::string> urls;
        std::string title;
        bool noindex = false;
        std::string canonical;
    };
    // Each read starts a new scan, so the LF body and the CR LF body are judged on their own, and
    // it clears any title and signals an earlier read left.
    const auto read = [this](const std::string& body, bool large) {
        reader.startNewScan();
        admitted.clear();
        ConnectionSlot& slot = data.slot(kSlot);
        slot.url = "http://site.test/d/page";
        slot.title.clear();
        slot.pageSignals = {};
        slot.body = body;
        if (large)
            padForTheWorker(slot.body);
        reader.readPage(slot, false);
        EXPECT_TRUE(waitUntilRead(slot));
        return Findings{admitted, slot.title, slot.pageSignals.noindexByMeta, slot.pageSignals.canonicalUrl};
    };
    // A fixed seed makes the 400 random bodies the same on every run, so a failure can be
    // reproduced from its trace.
    std::mt19937 random(11);
    int withTitle = 0;
    for (int round = 0; round < 400; ++round) {
        std::string body;
        // Each body has 0 to 29 pieces.
        for (int piece = static_cast<int>(random() % 30); piece > 0; --piece)
            body += pieces[random() % std::size(pieces)];
        std::string crLf;
        // crLf is the same body with every LF turned into CR LF.
        for (const char c : body)
            crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        SCOPED_TRACE(body);
        // Every eighth round is padded, so the worker's path is compared as well as reading at
        // once.
        const bool large = round % 8 == 0;
        const Findings received = read(body, large);
        const Findings asPageText = read(crLf, large);
        ASSERT_EQ(received.urls, asPageText.urls);
        ASSERT_EQ(received.title, asPageText.title);
        ASSERT_EQ(received.noindex, asPageText.noindex);
        ASSERT_EQ(received.canonical, asPageText.canonical);
        // Counts rounds whose title holds a line break, to show the draw really tried them.
        withTitle += received.title.find('\n') != std::string::npos;
    }
    EXPECT_GT(withTitle, 5) << "titles with line breaks were tried";
    // A NUL ends the page, with CRs before it or without.
    for (const std::string lineBreak : {"\n", "\r\n"}) {
        // The NUL ends the page after the first link with either line break, so /2 is never found.
        const std::string body = "<a href=\"/1\">1</a>" + lineBreak + '\0' + "<a href=\"/2\">2</a>\r\n";
        EXPECT_EQ(read(body, true).urls, std::vector<std::string>{"http://site.test/1"});
    }
    EXPECT_EQ(withCrBeforeLf("a\nb\n"), "a\r\nb\r\n");
}

TEST_F(PageReaderTest, PagesOfManySlotsAreReadInTheOrderHandedOver)
{
    reader.startNewScan();
    // All five pages are handed over before any wait; since they are read in order, waiting on
    // slot 5 is enough for all of them.
    for (int number = 1; number <= 5; ++number) {
        ConnectionSlot& slot = data.slot(number);
        slot.url = "http://site.test/" + std::to_string(number) + "/";
        slot.body = "<a href=\"a\">a</a><title>" + std::to_string(number) + "</title><a href=\"b\">b</a>";
        padForTheWorker(slot.body);
        reader.readPage(slot, false);
    }
    ASSERT_TRUE(waitUntilRead(data.slot(5)));
    EXPECT_EQ(pagesRead, (std::vector<int>{1, 2, 3, 4, 5}));
    // Two links per page make ten URLs, in page order from 1/a to 5/b.
    ASSERT_EQ(admitted.size(), 10u);
    EXPECT_EQ(admitted[0], "http://site.test/1/a");
    EXPECT_EQ(admitted[9], "http://site.test/5/b");
    for (int number = 1; number <= 5; ++number)
        EXPECT_EQ(data.slot(number).title, std::to_string(number));
}

TEST_F(PageReaderTest, OnlyLinksInTheScanScopeAreHandedOn)
{
    reader.startNewScan();
    data.startPrefix = "http://site.test/in/";
    ConnectionSlot& slot = data.slot(kSlot);
    slot.url = "http://site.test/in/";
    slot.body = R"(<a href="a b">1</a><a href="/out/b">2</a><a href="http://other.test/in/c">3</a>
                   <a href="mailto:me@site.test">4</a><a href="http://www.site.test/in/d">5</a>)";
    reader.readPage(slot, true);
    ASSERT_TRUE(waitUntilRead(slot));
    EXPECT_EQ(admitted, (std::vector<std::string>{"http://site.test/in/a%20b"}));
    admitted.clear();
    slot.body = R"(<a href="/out/b">2</a><a href="http://www.site.test/in/d">5</a>)";
    reader.readPage(slot, false);
    ASSERT_TRUE(waitUntilRead(slot));
    EXPECT_EQ(admitted, (std::vector<std::string>{"http://site.test/out/b", "http://www.site.test/in/d"}));
}

TEST_F(PageReaderTest, ALinkDroppedStaysDroppedOnlyWhileTheFiltersAndScopeDo)
{
    // The worker remembers the links that led nowhere; once the filters or the scope change,
    // the same link must be weighed again.
    struct Case {
        const char* name;
        const char* link;
        std::function<void(ProjectSettings&)> narrow;
        bool stayInPath;
        const char* admittedOnceWidened;
    } const cases[] = {
        {"stay in path", "/out/b", [](ProjectSettings&) {}, true, "http://site.test/out/b"},
        {"exclusion", "secret.html",
         [](ProjectSettings& s) {
             s.exclusionsOn = true;
             s.exclusions = {"SECRET"};
         },
         false, "http://site.test/in/secret.html"},
        {"length limit", "a-rather-long-name.html",
         [](ProjectSettings& s) {
             s.maxLengthOn = true;
             s.maxLength = 30;
         },
         false, "http://site.test/in/a-rather-long-name.html"},
    };
    data.startPrefix = "http://site.test/in/";
    const auto read = [this](const std::string& link, bool stayInPath) {
        ConnectionSlot& slot = data.slot(kSlot);
        slot.url = "http://site.test/in/page";
        slot.body = "<a href=\"" + link + "\">x</a><a href=\"mailto:me@site.test\">m</a>";
        padForTheWorker(slot.body);
        reader.readPage(slot, stayInPath);
        return waitUntilRead(slot);
    };
    // Each case narrows the settings or turns on stay in path and reads the page twice in one
    // scan. It then widens back to the defaults without a new scan. The mailto link on every page
    // is dropped under every setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings = ProjectSettings();
        c.narrow(settings);
        reader.startNewScan();
        admitted.clear();
        ASSERT_TRUE(read(c.link, c.stayInPath));
        ASSERT_TRUE(read(c.link, c.stayInPath));
        EXPECT_TRUE(admitted.empty()) << "dropped on both pages";
        settings = ProjectSettings();
        // Widened in the same scan, the link must now be handed on: a remembered drop does not
        // outlive the settings that caused it.
        ASSERT_TRUE(read(c.link, false));
        EXPECT_EQ(admitted, std::vector<std::string>{c.admittedOnceWidened});
    }
}

TEST_F(PageReaderTest, LinksOfAPageWhoseScanEndedAreDropped)
{
    struct Case {
        const char* name;
        std::function<void(PageReader&, CrawlData&)> endScan;
    } const cases[] = {
        {"abort", [](PageReader&, CrawlData& crawl) { crawl.abortRequested = true; }},
        {"new scan", [](PageReader& pageReader, CrawlData&) { pageReader.startNewScan(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the abort flag and starts a fresh scan before the page is handed over.
        data.abortRequested = false;
        admitted.clear();
        pagesRead.clear();
        reader.startNewScan();
        // Padded links, so the worker still holds the page when endScan runs right after readPage.
        ConnectionSlot& slot = pageWithLinks(30);
        // The scan ends while the page is with the worker.
        reader.readPage(slot, false);
        c.endScan(reader, data);
        ASSERT_TRUE(waitUntilRead(slot));
        EXPECT_TRUE(admitted.empty());
        EXPECT_EQ(slot.title, "The title") << "the page itself is still read to its end";
        EXPECT_EQ(pagesRead, (std::vector<int>{kSlot})) << "the slot is handed back all the same";
    }
}

TEST_F(Crawl, LinksOfAPageAreResolvedCleanedAndAdmitted)
{
    factory.script("http://site.test/dir/", {FakeReply::page(R"(
        <a href="page.html#top">1</a>
        <a href="page.html">again</a>
        <a href="/Dir/PAGE.HTML">case</a>
        <a href="q?a=1&amp;b=2">query</a>
        <a href="../up.html">up</a>
        <a href="sp ace.html">blank</a>
        <a href="http://other.test/">elsewhere</a>
        <a href="mailto:me@site.test">mail</a>
        <a>no href</a>
        <A HREF="Upper.html">upper</A>)")});
    start("http://site.test/dir/");
    // scanEnds() must report that the scan ended before the fetched URLs are checked. Six are
    // fetched: the start page, Upper.html, page.html without its fragment, the decoded query,
    // sp%20ace.html and ../up.html.
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(fetchedSorted(),
              (std::vector<std::string>{
                  "http://site.test/dir/",
                  "http://site.test/dir/Upper.html",
                  "http://site.test/dir/page.html",
                  "http://site.test/dir/q?a=1&b=2",
                  "http://site.test/dir/sp%20ace.html",
                  "http://site.test/up.html",
              }));
}

TEST_F(Crawl, StayInPathAndLiveFilters)
{
    screen.stayInPathOn = true;
    settings.maxLengthOn = true;
    settings.maxLength = 30;
    settings.exclusionsOn = true;
    settings.exclusions = {"", "PRIVATE"};
    factory.script("http://site.test/dir/", {FakeReply::page(R"(
        <a href="in.html">in</a>
        <a href="/out.html">out of path</a>
        <a href="a-rather-long-name.html">too long</a>
        <a href="private/x.html">excluded</a>)")});
    start("http://site.test/dir/");
    ASSERT_TRUE(scanEnds());
    // Under stay in path and the live filters, only in.html is fetched besides the start page.
    EXPECT_EQ(fetchedSorted(), (std::vector<std::string>{"http://site.test/dir/", "http://site.test/dir/in.html"}));
}

TEST_F(Crawl, TheRowOfAPageReadByTheWorkerWaitsForItsLinksAndTitle)
{
    // The completion of the page arrives while the worker reads it; the row must still carry
    // the title that follows the links, and every link must be queued.
    std::string body = "<html><body>";
    for (int i = 0; i < 40; ++i)
        body += "<a href=\"/p" + std::to_string(i) + "\">" + std::to_string(i) + "</a>\n";
    body += "<title>Late title</title></body></html>";
    body.append(PageReader::kReadInPlaceBytes, ' '); // big enough to be handed to the worker
    factory.script(kSite, {FakeReply::page(body)});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    // Forty links plus the start page make 41 requests and 41 visible rows.
    EXPECT_EQ(factory.made.size(), 41u);
    ASSERT_NE(rowOf(kSite), nullptr);
    EXPECT_EQ(rowOf(kSite)->title, "Late title");
    EXPECT_EQ(data().visibleRowCount, 41);
    EXPECT_EQ(count("Tarnwick has finished!"), 1);
}

TEST_F(Crawl, Titles)
{
    struct Case {
        const char* contentType;
        std::string page;
        std::string title;
    } const cases[] = {
        {"text/html", "<title>Tom &amp;amp; Jerry</title>", "Tom & Jerry"},
        {"text/html", "<title>A &quot;B&quot; &LT;C&gt; &apos;d&apos;</title>", "A \"B\" <C> 'd'"},
        {"text/html", "<TITLE>Upper</TITLE>", ""},
        {"text/html", "<title>First</title><title>Second</title>", "Second"},
        {"text/html", "<title>Text <b>bold</b></title>", "b"}, // a tag inside stands in with its own text
        {"text/html; charset=windows-1251", "<title>\xcc\xe8\xf0</title>", "\xd0\x9c\xd0\xb8\xd1\x80"},
        {"text/html", "<title>Caf\xe9</title>", "Caf\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        screen = FakeScreen();
        make();
        FakeReply reply = FakeReply::page(c.page);
        reply.contentType = c.contentType;
        factory.script(kSite, {reply});
        start(kSite);
        ASSERT_TRUE(scanEnds());
        ASSERT_EQ(data().rowCount(), 1);
        // An upper-case TITLE tag yields no title, the last title wins, windows-1251 is turned
        // into UTF-8, and without a charset the bytes stay as sent.
        EXPECT_EQ(row(0).title, c.title);
    }
}

TEST_F(Crawl, StoppedAndNonTextBodiesAreNotParsed)
{
    FakeReply image = FakeReply::typed("image/gif");
    image.body = R"(<a href="/hidden">x</a>)";
    factory.script(kSite, {image});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    // The image is not parsed, so the link in its body is never fetched.
    EXPECT_EQ(factory.made.size(), 1u);
}

TEST_F(Crawl, ErrorPagesAreParsedButNotCounted)
{
    factory.script(kSite, {FakeReply::page(R"(<a href="/found">x</a>)", 404, "Not Found")});
    start(kSite);
    ASSERT_TRUE(scanEnds());
    EXPECT_EQ(fetchedSorted(), (std::vector<std::string>{kSite, "http://site.test/found"}));
    // The 404 page's link is fetched, but the page itself is not counted toward the sitemap.
    EXPECT_EQ(data().pagesInSitemap, 1);
    EXPECT_EQ(rowOf(kSite)->status, 404);
}
