// Feeds arbitrary bytes to the tokenizer (all events attached) and to every text
// conversion, and checks the properties that must hold for any input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "html/htmlparser.h"
#include "html/textconv.h"

namespace {

// A parser whose callbacks record the event sequence compactly, so that two parses can be
// compared.
struct LoggingParser {
    // copyPlainRuns picks between the fast path and the byte-at-a-time path that the fuzz target
    // compares.
    explicit LoggingParser(bool copyPlainRuns)
    {
        parser.setCopyPlainRuns(copyPlainRuns);
        // Besides logging, this exercises innerTextOf. It aborts if an enclosing tag belongs to
        // another parser, which would show objects recycled across the two static parsers.
        parser.onTag = [this](HtmlParser& sender, const HtmlTag& t) {
            add('T', t);
            (void)HtmlParser::innerTextOf(t);
            if (t.enclosing() != nullptr && t.enclosing()->ownerParser() != &sender)
                std::abort();
        };
        // The attribute reported must belong to the tag it is reported with.
        parser.onAttribute = [this](HtmlParser&, const HtmlTag& t, const HtmlAttribute& a) {
            if (a.ownerTag() != &t)
                std::abort();
            log += 'A';
            log += a.name();
            log += '=';
            log += a.value();
            log += '\n';
        };
        parser.onLink = [this](HtmlParser&, const HtmlLink& l) {
            log += 'L';
            log += l.href();
            log += '\n';
        };
        parser.onForm = [this](HtmlParser&, const HtmlForm& f) { add('F', f); };
        parser.onFormControl = [this](HtmlParser&, const HtmlForm&, const HtmlTag& c) { add('C', c); };
        parser.onImage = [this](HtmlParser&, const HtmlImage& i) { add('I', i); };
        parser.onFrame = [this](HtmlParser&, const HtmlFrame& f) { add('R', f); };
        parser.onMetaTag = [this](HtmlParser&, const HtmlMetaTag& m) { add('M', m); };
        parser.onTable = [this](HtmlParser&, const HtmlTable& t) { add('B', t); };
        parser.onTableRow = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow& r) { add('W', r); };
        parser.onTableCell
            = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow&, const HtmlTableCell& c) { add('D', c); };
        parser.onTableCellTag
            = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow& r, const HtmlTableCell& c, const HtmlTag& t) {
                  // The cell reported with a tag must be the last cell of its row at that moment.
                  if (r.cells().empty() || r.cells().back() != &c)
                      std::abort();
                  add('X', t);
              };
    }

    // Appends one line of kind, tag name, source and position, so the two parsers must also agree
    // on offsets.
    void add(char kind, const HtmlTag& t)
    {
        log += kind;
        log += t.tagName();
        log += '|';
        log += t.source();
        log += '|';
        log += std::to_string(t.position());
        log += '\n';
    }

    HtmlParser parser;
    std::string log;
};

void checkConversions(std::string_view text)
{
    const std::string decoded = decodeReferences(text);
    if (decoded.size() > text.size())
        std::abort(); // references only ever shrink
    const std::string decoded8 = decodeReferencesCp1252(text);
    // Without '&' no reference exists, so the Windows-1252 decoder must return the text unchanged.
    if (text.find('&') == std::string_view::npos && decoded8 != text)
        std::abort();
    (void)utf8ToUtf16(text);
    (void)utf8ToUtf16(decoded);
    // Converting to UTF-8 and back must restore any byte string.
    if (utf8ToCp1252(cp1252ToUtf8(text)) != text)
        std::abort();
    // For these code pages only the absence of a crash is checked; the outputs are not compared.
    for (const int codePage : {1251, 1252, 932, 936, 949, 950, 50220, 51932, 65000, 20866, 37}) {
        const std::string utf8 = codePageToUtf8(text, codePage);
        (void)utf8ToUtf16(utf8);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Empty input is skipped because the first byte is read as flags.
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    static LoggingParser bulk(true);
    static LoggingParser single(false);
    for (LoggingParser* p : {&bulk, &single}) {
        // The flag byte selects the options. For example, 29 gives parse method 29 % 3 = 2, with
        // closing tags (bit 4), title text only (bit 8) and attributes only of a and META (bit 16)
        // all on.
        p->parser.parseMethod = static_cast<ParseMethod>(flags % 3);
        p->parser.includeClosingTags = (flags & 4) != 0;
        p->parser.titleTextOnly = (flags & 8) != 0;
        p->parser.attributesOnlyOf
            = (flags & 16) != 0 ? std::vector<std::string>{"a", "META"} : std::vector<std::string>{};
        p->log.clear();
        p->parser.parseDocument(text); // static parsers also exercise object recycling across inputs
    }
    // The run-copying fast path must behave exactly like the byte-at-a-time path.
    if (bulk.log != single.log || bulk.parser.allTags().size() != single.parser.allTags().size()
        || bulk.parser.documentTitle() != single.parser.documentTitle()) {
        std::abort();
    }
    for (const HtmlTag* t : bulk.parser.allTags()) {
        (void)HtmlParser::innerTextOf(*t);
        // Every attribute still on a tag after the parse must point back to that tag.
        for (const HtmlAttribute& a : t->attributes()) {
            if (a.ownerTag() != t)
                std::abort();
        }
    }
    (void)decodeReferencesCp1252(bulk.parser.documentTitle());
    checkConversions(text);
    return 0;
}
