#include "base/asciitext.h"
#include "html/htmlparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/html/eventrecorder.h"

namespace {

TEST(HtmlParserEvents, TagsTextAndLinks)
{
    expectEvents(
        {
            // Attributes are reported first, then the tag, then the event of its kind.
            {"<a href=x>", {"attr href='x'", "tag a in -", "link x"}},
            {"<a href=x/>t<b>", {"attr href='x'", "tag a in -", "link x", "text 't' in -", "tag b in -"}},
            {"<A HREF='y'>", {"attr HREF='y'", "tag A in -", "link y"}},
            {"<p>a<!-- <a href=z> -->b<i>",
             {"tag p in -", "text 'a' in p", "tag !-- in p", "text 'b' in !--", "tag i in !--"}},
            // The text after the last '>' is never reported, nor an unfinished tag; text before
            // the '<' of an unfinished tag is.
            {"<b>tail", {"tag b in -"}},
            {"x<b>y<i", {"text 'x' in -", "tag b in -", "text 'y' in b"}},
            {"<title>A<b>B</b></title>", {"tag title in -", "text 'A' in title", "tag b in title", "text 'B' in b"}},
            {"<p a=\"1\"b=\"2\">", {"attr b='2'", "tag p in -"}},
            // Stray '<' inside a tag and stray '>' outside are dropped.
            {"<b<i>x>y<u>", {"tag bi in -", "text 'xy' in bi", "tag u in bi"}},
            // A script body, attributes included, is swallowed up to "</script>".
            {"<script src=s>if (a<b) w('<a href=s>')</script><a href=ok>",
             {"tag script in -", "attr href='ok'", "tag a in script", "link ok"}},
            // Any closing lexeme ends a skipped region: "-->" ends a script body.
            {"<script>x --> <a href=in></script>",
             {"tag script in -", "text ' ' in script", "attr href='in'", "tag a in script", "link in"}},
            {"<!DOCTYPE html><br>x<img src=i.png>",
             {"tag !DOCTYPE in -", "tag br in -", "text 'x' in -", "attr src='i.png'", "tag img in -", "image i.png"}},
            {"<frameset><frame src=f><iframe src=g></iframe>",
             {"tag frameset in -", "attr src='f'", "tag frame in frameset", "frame frame", "attr src='g'",
              "tag iframe in frameset", "frame iframe"}},
        },
        ParseMethod::All);
}

TEST(HtmlParserEvents, CommentLexemes)
{
    struct Case {
        const char* input;
        const char* source; // source of the first tag
        std::size_t links;
    };
    const Case cases[] = {
        {"<!-- x --><a href=z>", "!--", 1},
        // The checker does not retry the second '<', so this is an ordinary tag.
        {"<<!-- x -->", "!-- x --", 0},
        // "--->" does not complete "-->": the comment goes on swallowing.
        {"<!-- x ---><a href=z>", "", 0},
        {"<!-- x ---><a href=z> -->", "!--", 0},
        // Nor does "---->": the dash that breaks "-->" is not tried again as its start.
        {"<!---->", "", 0},
        {"<!-- x -----><a href=z>", "!--", 1},
        // An unterminated comment swallows the rest of the page.
        {"<!-- <a href=z>", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        HtmlParser parser;
        parser.parseMethod = ParseMethod::All;
        parser.parseDocument(c.input);
        EXPECT_EQ(parser.links().size(), c.links);
        if (*c.source == 0) {
            EXPECT_TRUE(parser.allTags().empty());
        } else {
            ASSERT_FALSE(parser.allTags().empty());
            EXPECT_EQ(parser.allTags()[0]->source(), c.source);
        }
    }
}

TEST(HtmlParserEvents, Attributes)
{
    struct Case {
        const char* input;
        std::vector<std::string> attrs; // name=value; the value is empty when there is none
    };
    const Case cases[] = {
        {"<p a=1 b='2' c=\"x y\">", {"a=1", "b=2", "c=x y"}},
        {"<p a = b>", {"a=b"}},
        {"<p a b>", {"a=", "b="}},
        {"<p a=\"\" b>", {"a=", "b="}},
        {"<p a=\"it's\" b='say \"hi\"'>", {"a=it's", "b=say \"hi\""}},
        {"<p a='x=y'>", {"a=x=y"}},
        // A quote that opens no value resets everything read so far.
        {"<p \"x\" y>", {"y="}},
        {"<p a\"b\">", {}},
        // '=' without a name makes the value a name.
        {"<p =v>", {"v="}},
        {"<p a=>", {}},
        {"<p a=x\"y\" z>", {"a=xy", "z="}},
        {"<p a='x\n y'>", {"a=x\n y"}}, // only the tag's source drops line breaks
        {"<p\ta=1\r\nb=2>", {"a=1", "b=2"}},
        {"<!doctype html public>", {}},
        {"<p a=\"unterminated>", {"a=unterminated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        HtmlParser parser;
        parser.parseDocument(c.input);
        ASSERT_EQ(parser.allTags().size(), 1u);
        std::vector<std::string> got;
        for (const HtmlAttribute& a : parser.allTags()[0]->attributes()) {
            got.push_back(std::string(a.name()) + "=" + std::string(a.value()));
            EXPECT_EQ(a.valuePos() == 0, a.value().empty());
        }
        EXPECT_EQ(got, c.attrs);
    }
}

TEST(HtmlParserEvents, TagSourceDropsTabsAndLineBreaksWhereverTheyStand)
{
    // Tags shorter and longer than the sixteen bytes looked at together, a break in every place.
    for (const std::size_t length : {1, 14, 15, 16, 30, 31, 47}) {
        const std::string plain = "p " + std::string(length, 'x');
        HtmlParser parser;
        parser.parseDocument("<" + plain + ">");
        ASSERT_EQ(parser.allTags().size(), 1u);
        EXPECT_EQ(parser.allTags()[0]->source(), plain);
        for (std::size_t at = 1; at <= plain.size(); ++at) {
            for (const char lineBreak : {'\t', '\r', '\n'}) {
                std::string tag = plain;
                tag.insert(at, 1, lineBreak);
                SCOPED_TRACE(tag);
                parser.parseDocument("<" + tag + ">");
                ASSERT_EQ(parser.allTags().size(), 1u);
                EXPECT_EQ(parser.allTags()[0]->source(), plain);
            }
        }
    }
}

TEST(HtmlParserEvents, AttributeDetails)
{
    HtmlParser parser;
    parser.parseDocument("<A HREF=\"Page.html\" Class=x title>");
    const HtmlTag& tag = *parser.allTags().at(0);
    EXPECT_EQ(tag.attributeValue("href"), "Page.html"); // names ignore case, values keep it
    EXPECT_EQ(tag.attributeValue("CLASS"), "x");
    EXPECT_EQ(tag.attributeValue("missing"), "");
    ASSERT_NE(tag.findAttribute("title"), nullptr);
    EXPECT_EQ(tag.findAttribute("title")->valuePos(), 0);
    EXPECT_EQ(tag.findAttribute("href")->valuePos(), 10); // the 'P' of Page.html
    EXPECT_EQ(tag.source(), "A HREF=\"Page.html\" Class=x title");
    EXPECT_EQ(tag.position(), 35);
}

TEST(HtmlParserEvents, Tables)
{
    expectEvents({{"<table><tr><td>x<a href=l>y</a></td></tr></table><p>",
                   {"tag table in -", "table", "tag tr in table", "row tr", "tag td in tr", "cell", "text 'x' in td",
                    "celltag 'x'", "attr href='l'", "tag a in td", "link l", "celltag a", "text 'y' in a",
                    "celltag 'y'", "tag p in -"}},
                  // Cells and rows outside a table raise only onTag.
                  {"<td><tr>", {"tag td in -", "tag tr in td"}}},
                 ParseMethod::All);

    HtmlParser parser;
    parser.parseDocument("<table><tr><td>1<td>2<th><td>3</table>");
    ASSERT_EQ(parser.tables().size(), 1u);
    const HtmlTable& table = *parser.tables()[0];
    ASSERT_EQ(table.rows().size(), 2u);
    EXPECT_EQ(table.rows()[0]->cells().size(), 2u);
    EXPECT_EQ(table.rows()[1]->cells().size(), 1u);
    EXPECT_TRUE(parser.tableStack().empty());
}

template <typename List>
bool isLast(const List& list, const HtmlTag& tag)
{
    return !list.empty() && list.back() == &tag;
}

// A tag is in the lists of its kind before its first event: a handler reading the parser's
// lists from onAttribute or onTag already finds it there.
TEST(HtmlParserEvents, TagIsRegisteredBeforeItsFirstEvent)
{
    using Registered = bool (*)(const HtmlParser&, const HtmlTag&);
    const struct {
        const char* input; // the tag with the attribute x is the one checked
        Registered registered;
    } cases[] = {
        {"<form x=1>", [](const HtmlParser& p, const HtmlTag& t) { return isLast(p.forms(), t); }},
        {"<a x=1>",
         [](const HtmlParser& p, const HtmlTag& t) { return isLast(p.links(), t) && p.currentLink() == &t; }},
        {"<iframe x=1>", [](const HtmlParser& p, const HtmlTag& t) { return isLast(p.frames(), t); }},
        {"<img x=1>", [](const HtmlParser& p, const HtmlTag& t) { return isLast(p.images(), t); }},
        {"<meta x=1>", [](const HtmlParser& p, const HtmlTag& t) { return isLast(p.metaTags(), t); }},
        {"<table x=1>",
         [](const HtmlParser& p, const HtmlTag& t) { return isLast(p.tables(), t) && isLast(p.tableStack(), t); }},
        {"<table><tr x=1>", [](const HtmlParser& p, const HtmlTag& t) { return isLast(p.tables().at(0)->rows(), t); }},
        {"<table><tr><td x=1>",
         [](const HtmlParser& p, const HtmlTag& t) {
             const HtmlTableRowList& rows = p.tables().at(0)->rows();
             return !rows.empty() && isLast(rows.back()->cells(), t);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        HtmlParser parser;
        int checks = 0;
        const auto check = [&](const HtmlParser& sender, const HtmlTag& tag) {
            if (tag.attributes().empty())
                return;
            EXPECT_TRUE(c.registered(sender, tag));
            ++checks;
        };
        parser.onAttribute = [&](HtmlParser& sender, const HtmlTag& tag, const HtmlAttribute&) { check(sender, tag); };
        parser.onTag = [&](HtmlParser& sender, const HtmlTag& tag) { check(sender, tag); };
        parser.parseDocument(c.input);
        EXPECT_EQ(checks, 2);
    }
}

TEST(HtmlParserEvents, FormControls)
{
    expectEvents({{"<form><div><input name=q></div><select></form><textarea>",
                   {"tag form in -", "form", "tag div in form", "attr name='q'", "tag input in div",
                    "control input of form", "tag select in form", "control select of form", "tag textarea in -"}},
                  {"<input><form></form><input>", {"tag input in -", "tag form in -", "form", "tag input in -"}},
                  // The innermost open form takes a control; once it is closed, the one around it.
                  {"<form><FORM><input></FORM><select></form><textarea>",
                   {"tag form in -", "form", "tag FORM in form", "form", "tag input in FORM", "control input of FORM",
                    "tag select in form", "control select of form", "tag textarea in -"}}},
                 ParseMethod::TagsOnly);
}

TEST(HtmlParserEvents, ClosingTagsAndLinks)
{
    HtmlParser parser;
    parser.parseMethod = ParseMethod::All;
    parser.parseDocument("<a href=x>1</a >2<i>");
    ASSERT_NE(parser.currentLink(), nullptr); // "a " is not "a"
    EXPECT_EQ(parser.currentLink()->linkTags().size(), 3u);

    parser.parseDocument("<a href=x>1</a>2<i>");
    EXPECT_EQ(parser.currentLink(), nullptr);
    ASSERT_EQ(parser.links().size(), 1u);
    EXPECT_EQ(parser.links()[0]->linkTags().size(), 1u);

    // A link opened inside another is recorded in the outer one.
    parser.parseDocument("<a href=1>x<a href=2>y</a><b>");
    ASSERT_EQ(parser.links().size(), 2u);
    ASSERT_EQ(parser.links()[0]->linkTags().size(), 2u);
    EXPECT_EQ(parser.links()[0]->linkTags()[1], parser.links()[1]);
    ASSERT_EQ(parser.links()[1]->linkTags().size(), 1u);
    EXPECT_EQ(parser.links()[1]->linkTags()[0]->source(), "y");

    // Closing-tag objects are not among a link's objects.
    parser.includeClosingTags = true;
    parser.parseDocument("<a href=1>x<b>y</b>z</a><i>");
    ASSERT_EQ(parser.links().size(), 1u);
    std::vector<std::string> inLink;
    for (const HtmlTag* t : parser.links()[0]->linkTags())
        inLink.emplace_back(t->isTextNode() ? t->source() : t->tagName());
    EXPECT_EQ(inLink, (std::vector<std::string>{"x", "b", "y", "z"}));
}

TEST(HtmlParserEvents, IncludeClosingTags)
{
    HtmlParser parser;
    parser.parseMethod = ParseMethod::All;
    parser.includeClosingTags = true;
    EventRecorder recorder;
    recorder.attach(parser);
    parser.parseDocument("<div><b>x</b></div><i>");
    std::vector<std::string> all;
    for (const HtmlTag* t : parser.allTags()) {
        all.push_back((t->isClosingTag() ? "/" : "")
                      + (t->isTextNode() ? "'" + std::string(t->source()) + "'" : nameOf(t)) + " in "
                      + nameOf(t->enclosing()));
    }
    EXPECT_EQ(all, (std::vector<std::string>{"div in -", "b in div", "'x' in b", "/b in div", "/div in -", "i in -"}));
    EXPECT_EQ(recorder.log.size(), 4u); // closing-tag objects raise nothing
    for (std::size_t i = 0; i + 1 < parser.allTags().size(); ++i) {
        EXPECT_EQ(parser.allTags()[i]->successor(), parser.allTags()[i + 1]);
    }
    EXPECT_EQ(parser.allTags().back()->successor(), nullptr);
}

TEST(HtmlParserEvents, ParseMethods)
{
    // Tags only, but the text of a link is still read.
    expectEvents(
        {{"x<a href=1>y<b>z</b></a>w<i>",
          {"attr href='1'", "tag a in -", "link 1", "text 'y' in a", "tag b in a", "text 'z' in b", "tag i in -"}},
         {"a/b<i>", {"tag i in -"}},
         // A '/' read while text is not wanted must not turn up in a later link's text.
         {"1/2<a>t</a><i>", {"tag a in -", "link ", "text 't' in a", "tag i in -"}}},
        ParseMethod::TagsOnly);
    expectEvents({{"x<b>y</b>z<i>", {"text 'x' in -", "text 'y' in -", "text 'z' in -"}}}, ParseMethod::TextOnly);
    expectEvents({{"a/b<i>", {"text 'a/b' in -", "tag i in -"}}}, ParseMethod::All);
}

TEST(HtmlParserEvents, TitleTextOnly)
{
    // The same events as without the setting, less every text run that is not right inside a title.
    const auto record = [](const char* input, bool titleTextOnly) {
        HtmlParser parser;
        parser.parseMethod = ParseMethod::All;
        parser.titleTextOnly = titleTextOnly;
        EventRecorder recorder;
        recorder.attach(parser);
        parser.parseDocument(input);
        return recorder.log;
    };
    const char* const inputs[] = {
        "<html><head><title>T &amp; u</title></head><body>x<a href=/a>y</a>z/w<table><tr><td>c</td></tr></table>",
        "<TITLE>Up</TITLE>tail",
        "<title>A<b>B</b>C<i>", // never closed: text is kept wherever the title is the innermost element
        "a/b<title>/x</title><i>",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        std::vector<std::string> expected;
        for (const std::string& event : record(input, false)) {
            const bool text = event.starts_with("text ") || event.starts_with("celltag '");
            if (!text || event.ends_with(" in title") || event.ends_with(" in TITLE"))
                expected.push_back(event);
        }
        EXPECT_EQ(record(input, true), expected);
    }
    EXPECT_EQ(record(inputs[2], true),
              (std::vector<std::string>{"tag title in -", "text 'A' in title", "tag b in title", "text 'C' in title",
                                        "tag i in title"}));
}

TEST(HtmlParserEvents, TitleContentRepeatsTheTagEventsOfWhatIsRightInsideATitle)
{
    const char* const inputs[] = {
        "<html><head><title>T &amp; u</title></head><body>x<a href=/a>y</a>z",
        "<TITLE>Up</TITLE>tail",
        "<title>A<b>B</b>C<i>",
        "<title></title><p>after</p>",
    };
    const auto name = [](const HtmlTag& tag) { return std::string(tag.isTextNode() ? tag.source() : tag.tagName()); };
    for (const bool titleTextOnly : {false, true}) {
        for (const char* input : inputs) {
            SCOPED_TRACE(input);
            HtmlParser parser;
            parser.parseMethod = ParseMethod::All;
            parser.titleTextOnly = titleTextOnly;
            std::vector<std::string> insideTitle;
            std::vector<std::string> titleContent;
            parser.onTag = [&](HtmlParser&, const HtmlTag& tag) {
                if (tag.enclosing() != nullptr && equalsNoCase(tag.enclosing()->tagName(), "title"))
                    insideTitle.push_back(name(tag));
            };
            parser.onTitleContent = [&](HtmlParser&, const HtmlTag& tag) { titleContent.push_back(name(tag)); };
            parser.parseDocument(input);
            EXPECT_EQ(titleContent, insideTitle);
            if (input == inputs[2]) {
                EXPECT_EQ(titleContent, (std::vector<std::string>{"A", "b", "C", "i"}));
            }
        }
    }
}

TEST(HtmlParserEvents, AttributesOnlyOfSomeTags)
{
    // Tags of the names given keep every attribute, whatever their letter case; the others have
    // none, and their events are the same otherwise.
    HtmlParser parser;
    parser.parseMethod = ParseMethod::TagsOnly;
    parser.attributesOnlyOf = {"a", "meta"};
    EventRecorder recorder;
    recorder.attach(parser);
    parser.parseDocument("<A HREF=/x class=c>t</A><p id=1><Meta name=robots content=noindex>"
                         "<img src=i.png><link rel=canonical href=/c>");
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"attr HREF='/x'", "attr class='c'", "tag A in -", "link /x", "text 't' in A",
                                        "tag p in -", "attr name='robots'", "attr content='noindex'", "tag Meta in p",
                                        "meta", "tag img in Meta", "image ", "tag link in Meta"}));
    EXPECT_EQ(parser.allTags().back()->attributeValue("href"), "");
    EXPECT_EQ(parser.allTags().back()->source(), "link rel=canonical href=/c") << "the source is kept whole";
}

TEST(HtmlParserResults, TitleMetaAndInnerText)
{
    HtmlParser parser;
    parser.parseMethod = ParseMethod::All;
    parser.parseDocument("<html><head><TITLE>My &amp; Page</TITLE>"
                         "<meta name=\"Description\" content=\"first\"><meta name=author content=Ann>"
                         "<meta name=keywords content=k1><meta name=description content=second></head><body>x<p>");
    EXPECT_EQ(parser.documentTitle(), "My &amp; Page");
    EXPECT_EQ(parser.metaDescription(), "first");
    EXPECT_EQ(parser.metaAuthor(), "Ann");
    EXPECT_EQ(parser.metaKeywords(), "k1");
    EXPECT_EQ(parser.metaTags().size(), 4u);

    parser.parseDocument("<title></title><p>x<b>");
    EXPECT_EQ(parser.documentTitle(), "");
    EXPECT_EQ(parser.metaAuthor(), "");

    // The text right after a tag when it sits in another element, else the source.
    parser.parseDocument("<title>T</title><b>x</b>y<i>");
    const auto& all = parser.allTags();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(HtmlParser::innerTextOf(*all[0]), "T"); // title -> its text
    EXPECT_EQ(HtmlParser::innerTextOf(*all[1]), "T"); // a text object -> itself
    EXPECT_EQ(HtmlParser::innerTextOf(*all[4]), "y"); // text object y
    EXPECT_EQ(HtmlParser::innerTextOf(*all[5]), "i"); // no successor -> own source
}

} // namespace
