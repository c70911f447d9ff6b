/*
 * These tests check that a single reused HtmlParser behaves as if it were fresh on every
 * parseDocument call. Objects recycled from earlier pages must carry nothing over, and very large
 * pages must read back byte for byte. A handler must not be able to start a second parse, and
 * truncated, malformed, random or deeply nested input must not break the parser. Results are read
 * through accessors such as links(), allTags(), forms() and tables(), or compared as event logs
 * from an EventRecorder attached to the parser. State lives on between calls on the same parser,
 * so the order of the calls in a test is what drives recycling.
 */
#include "html/htmlparser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/html/eventrecorder.h"

namespace {

TEST(HtmlParserLifecycle, ObjectsAreRecycledCleanly)
{
    HtmlParser parser;
    // All keeps text objects as well as tags, so the first page leaves link text, cell text, a
    // title and meta content for the second page to possibly inherit.
    parser.parseMethod = ParseMethod::All;
    parser.parseDocument(
        "<form><input></form><a href=one title=t>x<b>y</b></a><table><tr><td>c</table><meta name=author content=A>"
        "<title>T</title><p>");
    ASSERT_EQ(parser.links().size(), 1u);
    const std::size_t objects = parser.allTags().size();

    // Uses the same kinds as the first page (link, form, table, cell) but with no attributes,
    // controls, cell content, title or meta, so any leftover value would show.
    parser.parseDocument("<a>z</a><form></form><table><tr><td></td></tr></table><p>");
    ASSERT_EQ(parser.links().size(), 1u);
    const HtmlLink& link = *parser.links()[0];
    EXPECT_TRUE(link.attributes().empty());
    EXPECT_EQ(link.href(), "");
    // The one entry is the text object "z".
    EXPECT_EQ(link.linkTags().size(), 1u);
    EXPECT_TRUE(parser.forms()[0]->controls().empty());
    EXPECT_EQ(parser.tables()[0]->rows()[0]->cells()[0]->cellTags().size(), 0u);
    EXPECT_EQ(parser.documentTitle(), "");
    EXPECT_EQ(parser.metaAuthor(), "");
    EXPECT_LT(parser.allTags().size(), objects);
    // Closing tags are off here, so none may appear, and every object must point back to this
    // parser.
    for (const HtmlTag* t : parser.allTags()) {
        EXPECT_EQ(t->ownerParser(), &parser);
        EXPECT_FALSE(t->isClosingTag());
    }

    // An empty input must leave no results at all.
    parser.parseDocument("");
    EXPECT_TRUE(parser.allTags().empty());
    EXPECT_TRUE(parser.links().empty());

    // A page larger than what is kept for recycling, then a small one again.
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += "<a href=" + std::to_string(i) + " class=c>t</a>";
    parser.parseDocument(big);
    ASSERT_EQ(parser.links().size(), 20000u);
    EXPECT_EQ(parser.links().back()->href(), "19999");
    parser.parseDocument("<a href=small>u</a><p>");
    ASSERT_EQ(parser.links().size(), 1u);
    EXPECT_EQ(parser.links()[0]->href(), "small");
    // Three objects: the a tag, the text "u" and the p tag; "</a>" is not an object because
    // closing tags are off.
    EXPECT_EQ(parser.allTags().size(), 3u);
}

// Names, texts and attributes of many objects share blocks of storage. A page that fills many
// blocks, with a tag and a text each larger than a block, must read back exactly; released,
// it leaves nothing behind for the next page.
TEST(HtmlParserLifecycle, LargePageReadsBackExactly)
{
    // Each link adds an a tag and one text object, so 30000 links give 60000 objects before the
    // wide tag.
    constexpr int kLinks = 30000;
    std::string page;
    for (int i = 0; i < kLinks; ++i) {
        const std::string n = std::to_string(i);
        page += "<a href=" + n + " class=c" + n + ">t" + n + "</a>";
    }
    constexpr int kWide = 5000;
    page += "<p";
    for (int i = 0; i < kWide; ++i)
        page += " a" + std::to_string(i) + "=" + std::to_string(i);
    // The 200000-byte text is followed by a tag, which ends the text run so it is reported; that
    // tag also becomes link kLinks + 1.
    page += ">" + std::string(200000, 'w') + "<a href=last>";

    HtmlParser parser;
    parser.parseMethod = ParseMethod::All;
    parser.parseDocument(page);
    ASSERT_EQ(parser.links().size(), std::size_t{kLinks} + 1);
    for (int i = 0; i < kLinks; ++i) {
        const HtmlLink& link = *parser.links()[static_cast<std::size_t>(i)];
        const std::string n = std::to_string(i);
        ASSERT_EQ(link.href(), n);
        ASSERT_EQ(link.attributeValue("class"), "c" + n);
        ASSERT_EQ(link.linkTags().size(), 1u);
        ASSERT_EQ(link.linkTags()[0]->source(), "t" + n);
    }
    // Index 2 * kLinks: link i occupies indices 2i and 2i+1 (tag, then text), so link 0 uses 0 and
    // 1, and the p tag comes right after the last pair.
    const HtmlTag& wide = *parser.allTags().at(2 * kLinks);
    ASSERT_EQ(wide.tagName(), "p");
    ASSERT_EQ(wide.attributes().size(), std::size_t{kWide});
    for (int i = 0; i < kWide; ++i) {
        const HtmlAttribute& attribute = wide.attributes()[static_cast<std::size_t>(i)];
        ASSERT_EQ(attribute.name(), "a" + std::to_string(i));
        ASSERT_EQ(attribute.value(), std::to_string(i));
        // Every attribute must point back to the tag that holds it, even with 5000 of them.
        ASSERT_EQ(attribute.ownerTag(), &wide);
    }
    // The p tag's successor is the huge text object.
    ASSERT_NE(wide.successor(), nullptr);
    EXPECT_EQ(wide.successor()->source(), std::string(200000, 'w'));
    EXPECT_EQ(parser.links().back()->href(), "last");

    // After releaseResults the parser must still parse a small page with correct sources and
    // links.
    parser.releaseResults();
    EXPECT_TRUE(parser.allTags().empty());
    EXPECT_TRUE(parser.links().empty());
    parser.parseDocument("<a href=again>u</a><p>");
    ASSERT_EQ(parser.allTags().size(), 3u);
    EXPECT_EQ(parser.links().at(0)->href(), "again");
    EXPECT_EQ(parser.links().at(0)->linkTags().size(), 1u);
    EXPECT_EQ(parser.allTags()[1]->source(), "u");
    // The p tag is the last object, so it has no successor.
    EXPECT_EQ(parser.allTags()[2]->successor(), nullptr);
}

// Closing-tag objects come from the same pool as the tags of their name; a recycled one must
// not keep the controls, link text, rows or cells of the object it was before.
TEST(HtmlParserLifecycle, RecycledClosingTagsStartEmpty)
{
    HtmlParser parser;
    parser.parseMethod = ParseMethod::All;
    // The form gets a control, the link gets text and the cell gets content, so the pooled objects
    // hold data before they are reused as closing tags.
    parser.parseDocument("<form><input></form><a href=1>x</a><table><tr><td>c</table><p>");
    ASSERT_EQ(parser.forms().at(0)->controls().size(), 1u);
    ASSERT_FALSE(parser.tables().at(0)->rows().at(0)->cells().at(0)->cellTags().empty());

    // With closing tags on, each "</x>" becomes an object in allTags, taken from the pool of its
    // name's kind.
    parser.includeClosingTags = true;
    parser.parseDocument("</form></a></table></tr></td><p>");
    const HtmlTagList& all = parser.allTags();
    // Five closing-tag objects plus the p tag.
    ASSERT_EQ(all.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(all[i]->tagName());
        EXPECT_TRUE(all[i]->isClosingTag());
        EXPECT_TRUE(all[i]->attributes().empty());
        // A closing-tag object has no attributes and an empty source.
        EXPECT_EQ(all[i]->source(), "");
    }
    ASSERT_EQ(all[0]->kind(), HtmlTagKind::Form);
    EXPECT_TRUE(static_cast<const HtmlForm&>(*all[0]).controls().empty());
    ASSERT_EQ(all[1]->kind(), HtmlTagKind::Link);
    EXPECT_TRUE(static_cast<const HtmlLink&>(*all[1]).linkTags().empty());
    ASSERT_EQ(all[2]->kind(), HtmlTagKind::Table);
    EXPECT_TRUE(static_cast<const HtmlTable&>(*all[2]).rows().empty());
    ASSERT_EQ(all[3]->kind(), HtmlTagKind::TableRow);
    EXPECT_TRUE(static_cast<const HtmlTableRow&>(*all[3]).cells().empty());
    ASSERT_EQ(all[4]->kind(), HtmlTagKind::TableCell);
    EXPECT_TRUE(static_cast<const HtmlTableCell&>(*all[4]).cellTags().empty());
    // Closing tags are not counted as forms, links or tables, even though their kinds match.
    EXPECT_TRUE(parser.forms().empty());
    EXPECT_TRUE(parser.links().empty());
    EXPECT_TRUE(parser.tables().empty());
}

TEST(HtmlParserLifecycle, ReentrantParseIsRefused)
{
    HtmlParser parser;
    // ownerId is checked inside the handler to confirm the sender argument is this parser.
    parser.ownerId = 7;
    bool threw = false;
    parser.onLink = [&](HtmlParser& sender, const HtmlLink&) {
        EXPECT_EQ(sender.ownerId, 7);
        try {
            sender.parseDocument("<a href=again>");
        } catch (const std::logic_error&) {
            threw = true;
        }
    };
    parser.parseDocument("<a href=x><p>");
    EXPECT_TRUE(threw);
    EXPECT_EQ(parser.links().size(), 1u);

    // A handler that throws leaves the parser usable.
    parser.onLink = [](HtmlParser&, const HtmlLink&) { throw std::runtime_error("stop"); };
    // An exception from a handler propagates out of parseDocument.
    EXPECT_THROW(parser.parseDocument("<a href=x>"), std::runtime_error);
    parser.onLink = nullptr;
    // The next parse must succeed and hold only its own link, with nothing left from the aborted
    // one.
    parser.parseDocument("<a href=y><b>");
    EXPECT_EQ(parser.links().size(), 1u);
}

TEST(HtmlParserLifecycle, HandlersCopyBetweenParsers)
{
    HtmlParser main;
    std::vector<int> slots;
    main.onLink = [&](HtmlParser& sender, const HtmlLink&) { slots.push_back(sender.ownerId); };
    HtmlParser slot1;
    HtmlParser slot2;
    slot1.ownerId = 1;
    slot2.ownerId = 2;
    // Both parsers share one handler; only the sender argument tells them apart, and the order 2,
    // 1 follows the order of the calls.
    slot1.onLink = slot2.onLink = main.onLink;
    slot2.parseDocument("<a href=x>");
    slot1.parseDocument("<a href=y>");
    EXPECT_EQ(slots, (std::vector<int>{2, 1}));
}

// Every prefix of a page that uses each construct must parse without reading past its end
// (the sanitizer build turns such reads into failures), and must report no more than the
// whole page does.
TEST(HtmlParserRobustness, EveryPrefix)
{
    // The three links are "/a?b=1&c=2", "x/" and "y"; the a tag inside the comment and the text
    // inside the script produce no link.
    const std::string page
        = "<!DOCTYPE html><html><head><title>A<b>B</b> &amp; C</title><meta name=author content='x y'>"
          "<script type=\"text/javascript\">if (a<b && c>d) x='</scr'+'ipt>';</script><!-- note <a href=no> -->"
          "</head><body><form action=/s><input name=q value=\"1\"/><select></select></form>"
          "<table><tr><th>h<td><a href=\"/a?b=1&c=2\">link</a ><td><img src=i.png/></tr></table>"
          "<a href=x/><a HREF='y'>t</a><p a=\"1\"b=\"2\">p</p><frame src=f><iframe src=g></iframe>text";
    HtmlParser full;
    full.parseMethod = ParseMethod::All;
    full.parseDocument(page);
    const std::size_t fullLinks = full.links().size();
    EXPECT_EQ(fullLinks, 3u);

    HtmlParser parser;
    parser.parseMethod = ParseMethod::All;
    parser.includeClosingTags = true;
    EventRecorder recorder;
    recorder.attach(parser);
    for (std::size_t cut = 0; cut <= page.size(); ++cut) {
        // A separate string per prefix, so the sanitizer sees where the prefix ends.
        const std::string prefix = page.substr(0, cut); // own buffer, so ASan sees its end
        parser.parseDocument(prefix);
        EXPECT_LE(parser.links().size(), fullLinks);
        for (const HtmlTag* t : parser.allTags())
            (void)HtmlParser::innerTextOf(*t);
        const std::string suffix = page.substr(cut);
        // The suffix starts in the middle of a construct and reuses the objects the prefix just
        // filled.
        parser.parseDocument(suffix);
    }
}

TEST(HtmlParserRobustness, BadInput)
{
    const struct {
        const char* why;
        std::string input;
    } cases[] = {
        {"NUL bytes everywhere", std::string("<a\0href=x>\0<b\0>", 16)},
        {"bytes that are not UTF-8", "<a href='\xff\xfe\x80'>\xc3<\xe2\x82>"},
        {"unterminated attribute quote", "<a href='x"},
        {"unterminated comment", "<!--" + std::string(100000, 'x')},
        {"unterminated script", "<script>" + std::string(100000, '<')},
        {"a megabyte without '>'", "<a href=" + std::string(1 << 20, 'x')},
        {"a megabyte of '<'", std::string(1 << 20, '<')},
        {"a megabyte of '>'", std::string(1 << 20, '>')},
        {"many closing tags with nothing open",
         [] {
             std::string s;
             for (int i = 0; i < 10000; ++i)
                 s += "</a></table></>";
             return s;
         }()},
        {"lone slashes", "/<//>/</ /><a/b/>/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        HtmlParser parser;
        parser.parseMethod = ParseMethod::All;
        parser.includeClosingTags = true;
        EventRecorder recorder;
        recorder.attach(parser);
        parser.parseDocument(c.input);
        // Passing here means no crash, no hang and no sanitizer report; the events themselves are
        // not checked.
        SUCCEED();
    }
}

// The tokenizer copies ordinary bytes in runs; it must report exactly what the
// byte-at-a-time path reports, on markup-heavy text and on arbitrary bytes alike.
TEST(HtmlParserRobustness, RunCopyingMatchesByteAtATime)
{
    // The alphabet holds markup characters, the letters of "script" and "href", entity characters
    // and two high bytes.
    const char kAlphabet[] = "<>/-!=\"' \n\tabcrsiptAHREF&;#x\x80\xff";
    std::uint32_t state = 12345;
    std::vector<std::string> inputs = {
        "<!DOCTYPE html><title>A<b>B</b></title><script>a<b</script><!-- x --><a href=1>t</a><p a=\"1\"b=2>",
        "<!-- x ---><a href=z>--><ScRiPt>-->-<</SCRIPT><a/b/>/c",
        // Tag starts: a first letter 's' or 'S' may open a script, and a tag may end the text.
        "<Script>x</sCRIPT><STYLE>y</style><<a></ A></Sub><b\n>--<i/></i",
        "t</",
        "t<a",
    };
    // Adds 300 random inputs of 200 bytes each to the fixed ones.
    for (int n = 0; n < 300; ++n) {
        std::string s;
        for (int k = 0; k < 200; ++k) {
            // A linear congruential generator with a fixed seed, so the inputs are the same on
            // every run; the shift uses the higher state bits, and sizeof - 1 leaves out the
            // terminating NUL.
            state = state * 1664525u + 1013904223u;
            s.push_back(kAlphabet[(state >> 16) % (sizeof(kAlphabet) - 1)]);
        }
        inputs.push_back(s);
    }
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        for (const ParseMethod method : {ParseMethod::All, ParseMethod::TagsOnly}) {
            HtmlParser bulk;
            HtmlParser single;
            // Turns off run copying, so this parser scans one byte at a time and serves as the
            // reference.
            single.setCopyPlainRuns(false);
            EventRecorder bulkLog;
            EventRecorder singleLog;
            bulkLog.attach(bulk);
            singleLog.attach(single);
            bulk.parseMethod = single.parseMethod = method;
            bulk.parseDocument(input);
            single.parseDocument(input);
            // The whole event sequence must match, for both parse methods.
            ASSERT_EQ(bulkLog.log, singleLog.log);
        }
    }
}

// Form controls deep inside a form find it without walking the whole chain of open
// elements; a quadratic walk would make this case hang.
TEST(HtmlParserRobustness, DeeplyNestedFormControls)
{
    // All 50000 inputs sit inside the form, under 50000 open div elements.
    std::string page = "<form>";
    for (int i = 0; i < 50000; ++i)
        page += "<div>";
    for (int i = 0; i < 50000; ++i)
        page += "<input>";
    HtmlParser parser;
    std::size_t controls = 0;
    parser.onFormControl = [&](HtmlParser&, const HtmlForm&, const HtmlTag&) { ++controls; };
    parser.parseDocument(page);
    // Every input must be reported as a control of the form, both as events and in controls().
    EXPECT_EQ(controls, 50000u);
    EXPECT_EQ(parser.forms()[0]->controls().size(), 50000u);
}

} // namespace
