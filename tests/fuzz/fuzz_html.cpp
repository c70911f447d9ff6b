// Feeds arbitrary bytes to the tokenizer (all events attached) and to every text
// conversion, and checks the properties that must hold for any input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "html/htmlparser.h"
#include "html/textconv.h"

namespace {

// Records the event sequence compactly so that two parses can be compared.
class LoggingParser : public HtmlParser {
 public:
  explicit LoggingParser(bool bulk) {
    setBulkScan(bulk);
    onTag = [this](HtmlParser& sender, const HtmlTag& t) {
      add('T', t);
      (void)HtmlParser::innerTextOf(t);
      if (t.enclosing() != nullptr && t.enclosing()->ownerParser() != &sender) std::abort();
    };
    onAttribute = [this](HtmlParser&, const HtmlTag& t, const HtmlAttribute& a) {
      if (a.ownerTag != &t) std::abort();
      log += 'A';
      log += a.name;
      log += '=';
      log += a.value;
      log += '\n';
    };
    onLink = [this](HtmlParser&, const HtmlLink& l) {
      log += 'L';
      log += l.href();
      log += '\n';
    };
    onForm = [this](HtmlParser&, const HtmlForm& f) { add('F', f); };
    onFormControl = [this](HtmlParser&, const HtmlForm& f, const HtmlTag& c) { add('C', c); };
    onImage = [this](HtmlParser&, const HtmlImage& i) { add('I', i); };
    onFrame = [this](HtmlParser&, const HtmlFrame& f) { add('R', f); };
    onMetaTag = [this](HtmlParser&, const HtmlMetaTag& m) { add('M', m); };
    onTable = [this](HtmlParser&, const HtmlTable& t) { add('B', t); };
    onTableRow = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow& r) { add('W', r); };
    onTableCell = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow&, const HtmlTableCell& c) {
      add('D', c);
    };
    onTableCellTag = [this](HtmlParser&, const HtmlTable&, const HtmlTableRow& r, const HtmlTableCell& c,
                                 const HtmlTag& t) {
      if (r.cells().empty() || r.cells().back() != &c) std::abort();
      add('X', t);
    };
  }

  std::string log;

 private:
  void add(char kind, const HtmlTag& t) {
    log += kind;
    log += t.tagName();
    log += '|';
    log += t.rawSource();
    log += '|';
    log += std::to_string(t.afterPos());
    log += '\n';
  }
};

void checkConversions(std::string_view text) {
  const std::string decoded = decodeReferences(text);
  if (decoded.size() > text.size()) std::abort();  // references only ever shrink
  const std::string decoded8 = decodeReferencesCp1252(text);
  if (text.find('&') == std::string_view::npos && decoded8 != text) std::abort();
  (void)utf8ToUtf16(text);
  (void)utf8ToUtf16(decoded);
  if (utf8ToCp1252(cp1252ToUtf8(text)) != text) std::abort();
  for (const int codePage : {1251, 1252, 932, 936, 949, 950, 50220, 51932, 65000, 20866, 37}) {
    const std::string utf8 = codePageToUtf8(text, codePage);
    (void)utf8ToUtf16(utf8);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  static LoggingParser bulk(true);
  static LoggingParser single(false);
  for (LoggingParser* p : {&bulk, &single}) {
    p->parseMethod = static_cast<ParseMethod>(flags % 3);
    p->includeClosingTags = (flags & 4) != 0;
    p->log.clear();
    p->parseDocument(text);  // static parsers also exercise object recycling across inputs
  }
  // The run-copying fast path must behave exactly like the byte-at-a-time path.
  if (bulk.log != single.log || bulk.allTags().size() != single.allTags().size() ||
      bulk.documentTitle() != single.documentTitle()) {
    std::abort();
  }
  for (const HtmlTag* t : bulk.allTags()) {
    (void)HtmlParser::innerTextOf(*t);
    for (const HtmlAttribute* a : t->attributes()) {
      if (a->ownerTag != t) std::abort();
    }
  }
  (void)decodeReferencesCp1252(bulk.documentTitle());
  checkConversions(text);
  return 0;
}
