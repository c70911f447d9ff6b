/*
 * Turns a parse into a list of strings that one equality check can compare. expectEvents gives
 * each case a fresh HtmlParser and EventRecorder and sets the parse method before parsing. attach
 * points every handler at the recorder, so each one appends to log while parseDocument runs. The
 * log is then compared whole with the expected list. Tag names go through nameOf, which prints "-"
 * for a missing tag, so a top-level tag reads "in -".
 */
#pragma once
// EventRecorder: attaches to every callback of an HtmlParser and writes one line per event,
// so that a test can state the whole sequence the tokenizer raised.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlparser.h"

inline std::string nameOf(const HtmlTag* tag)
{
    return tag == nullptr ? "-" : std::string(tag->tagName());
}

struct EventRecorder {
    std::vector<std::string> log;

    // Every handler captures this, so the recorder must still exist whenever the parser it is
    // attached to parses.
    void attach(HtmlParser& p)
    {
        p.onTag = [this](HtmlParser&, const HtmlTag& t) {
            if (t.isTextNode()) {
                // A text node is logged with its source in quotes, and an element by its name, so
                // "text 'a' in p" and "tag a in p" can't be confused.
                log.push_back("text '" + std::string(t.source()) + "' in " + nameOf(t.enclosing()));
            } else {
                log.push_back("tag " + nameOf(&t) + " in " + nameOf(t.enclosing()));
            }
        };
        p.onAttribute = [this](HtmlParser&, const HtmlTag& t, const HtmlAttribute& a) {
            log.push_back("attr " + std::string(a.name()) + "='" + std::string(a.value()) + "'");
            // Besides logging, each attribute is checked to belong to the tag it is reported with.
            EXPECT_EQ(a.ownerTag(), &t);
        };
        p.onLink = [this](HtmlParser&, const HtmlLink& l) { log.push_back("link " + std::string(l.href())); };
        p.onForm = [this](HtmlParser&, const HtmlForm&) { log.push_back("form"); };
        p.onFormControl = [this](HtmlParser&, const HtmlForm& f, const HtmlTag& c) {
            log.push_back("control " + nameOf(&c) + " of " + nameOf(&f));
        };
        p.onImage = [this](HtmlParser&, const HtmlImage& i) {
            // An img without src logs "image " with nothing after the space.
            log.push_back("image " + std::string(i.attributeValue("src")));
        };
        p.onFrame = [this](HtmlParser&, const HtmlFrame& f) { log.push_back("frame " + nameOf(&f)); };
        p.onMetaTag = [this](HtmlParser&, const HtmlMetaTag&) { log.push_back("meta"); };
        p.onTable = [this](HtmlParser&, const HtmlTable&) { log.push_back("table"); };
        p.onTableRow
            = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow& r) { log.push_back("row " + nameOf(&r)); };
        p.onTableCell = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow&, const HtmlTableCell&) {
            log.push_back("cell");
        };
        p.onTableCellTag
            = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow&, const HtmlTableCell&, const HtmlTag& t) {
                  // Cell contents follow the same rule as onTag: quoted source for text and the
                  // bare name for a tag.
                  log.push_back("celltag " + (t.isTextNode() ? "'" + std::string(t.source()) + "'" : nameOf(&t)));
              };
    }
};

// One input document with the full event log it must produce, in order.
struct EventCase {
    const char* input;
    std::vector<std::string> events;
};

inline void expectEvents(const std::vector<EventCase>& cases, ParseMethod method)
{
    for (const EventCase& c : cases) {
        // Labels a failure with the input that caused it, since one loop runs every case.
        SCOPED_TRACE(c.input);
        HtmlParser parser;
        parser.parseMethod = method;
        EventRecorder recorder;
        recorder.attach(parser);
        parser.parseDocument(c.input);
        EXPECT_EQ(recorder.log, c.events);
    }
}
