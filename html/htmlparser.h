#pragma once
// HtmlParser: the event-driven HTML tokenizer behind link discovery and page titles.
// It turns one 8-bit page into a flat sequence of tag and text objects and reports each one
// through its On* callbacks as soon as it is complete. It builds no tree and validates
// nothing: one stack of open elements tells it which element encloses the next object.
// Comments and script bodies are skipped by a LexemeChecker. Any bytes are accepted.
//
// The objects of one parse live until the next parse; they are recycled between parses, so
// a parser that reads many pages allocates almost nothing once it has warmed up.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/htmltag.h"
#include "html/lexemechecker.h"

enum class ParseMethod { All = 0, TagsOnly = 1, TextOnly = 2 };

using ParseTagHandler = std::function<void(HtmlParser& Sender, const HtmlTag& ATag)>;
using ParseAttributeHandler =
    std::function<void(HtmlParser& Sender, const HtmlTag& ATag, const HtmlAttribute& Attribute)>;
using ParseFormHandler = std::function<void(HtmlParser& Sender, const HtmlForm& AForm)>;
using ParseLinkHandler = std::function<void(HtmlParser& Sender, const HtmlLink& ALink)>;
using ParseFrameHandler = std::function<void(HtmlParser& Sender, const HtmlFrame& AFrame)>;
using ParseImageHandler = std::function<void(HtmlParser& Sender, const HtmlImage& AImage)>;
using ParseFormControlHandler =
    std::function<void(HtmlParser& Sender, const HtmlForm& AForm, const HtmlTag& AControl)>;
using ParseTableHandler = std::function<void(HtmlParser& Sender, const HtmlTable& ATable)>;
using ParseTableRowHandler =
    std::function<void(HtmlParser& Sender, const HtmlTable& ATable, const HtmlTableRow& ARow)>;
using ParseTableCellHandler = std::function<void(HtmlParser& Sender, const HtmlTable& ATable,
                                                 const HtmlTableRow& ARow, const HtmlTableCell& ACell)>;
using ParseTableCellTagHandler =
    std::function<void(HtmlParser& Sender, const HtmlTable& ATable, const HtmlTableRow& ARow,
                       const HtmlTableCell& ACell, const HtmlTag& ATag)>;
using ParseMetaTagHandler = std::function<void(HtmlParser& Sender, const HtmlMetaTag& ATag)>;

class HtmlParser {
 public:
  HtmlParser();
  virtual ~HtmlParser();
  HtmlParser(const HtmlParser&) = delete;
  HtmlParser& operator=(const HtmlParser&) = delete;

  // Settings and general-purpose fields.
  ParseMethod parseMethod = ParseMethod::TagsOnly;
  bool includeClosingTags = false;
  int ownerId = 0;  // free for the owner; the crawl keeps the slot number here

  // Events, raised synchronously from inside parseDocument in document order.
  ParseFormHandler onForm;
  ParseFormControlHandler onFormControl;
  ParseLinkHandler onLink;
  ParseImageHandler onImage;
  ParseAttributeHandler onAttribute;
  ParseTagHandler onTag;
  ParseTableHandler onTable;
  ParseTableCellHandler onTableCell;
  ParseTableCellTagHandler onTableCellTag;
  ParseTableRowHandler onTableRow;
  ParseFrameHandler onFrame;
  ParseMetaTagHandler onMetaTag;

  // Parses one page. Objects of the previous parse are released first. Throws
  // std::logic_error when called from one of this parser's own handlers.
  void parseDocument(std::string_view text);

  // The text a tag stands for: a text object's own text, else the text object right after
  // the tag when that one sits in a different element, else the tag's source.
  static const std::string& innerTextOf(const HtmlTag& tag);

  // Results of the last parse.
  const HtmlTagList& allTags() const { return m_allTags; }
  const HtmlFormList& forms() const { return m_formsList; }
  const HtmlLinkList& links() const { return m_linksList; }
  const HtmlImageList& images() const { return m_imagesList; }
  const HtmlTableList& tables() const { return m_tablesList; }
  const HtmlFrameList& frames() const { return m_framesList; }
  const HtmlMetaTagList& metaTags() const { return m_metaList; }
  const std::string& documentTitle() const { return m_documentTitle; }
  const std::string& metaKeywords() const { return m_metaKeywords; }
  const std::string& metaDescription() const { return m_metaDescription; }
  const std::string& metaAuthor() const { return m_metaAuthor; }
  // The link whose text is being read, or null.
  HtmlLink* currentLink() const { return m_currentLink; }
  // Open tables, innermost last; empty outside a parse.
  const HtmlTableList& tableStack() const { return m_tableStack; }

  // Event dispatch: each calls its handler only when one is assigned.
  virtual void fireTag(const HtmlTag& tag);
  virtual void fireAttribute(const HtmlTag& tag, const HtmlAttribute& attribute);
  virtual void fireForm(const HtmlForm& form);
  virtual void fireLink(const HtmlLink& link);
  virtual void fireFrame(const HtmlFrame& frame);
  virtual void fireImage(const HtmlImage& image);
  virtual void fireFormControl(const HtmlForm& form, const HtmlTag& control);
  virtual void fireTable(const HtmlTable& table);
  virtual void fireTableRow(const HtmlTable& table, const HtmlTableRow& row);
  virtual void fireTableCell(const HtmlTable& table, const HtmlTableRow& row, const HtmlTableCell& cell);
  virtual void fireTableCellTag(const HtmlTable& table, const HtmlTableRow& row, const HtmlTableCell& cell,
                                const HtmlTag& tag);
  virtual void fireMetaTag(const HtmlMetaTag& meta);

 protected:
  // `position` is the 1-based position of the text's first character.
  virtual void emitText(std::string_view text, HtmlTag* enclosing, int position);
  // Builds, registers and announces one tag from the text between '<' and '>'; null when
  // the text is empty. `endIndex` is the position of '>', `namePos` that of the name.
  virtual HtmlTag* buildTag(std::string_view tagText, HtmlTag* enclosing, int endIndex, int namePos);
  // Makes an object of the class the name asks for and appends it to allTags.
  virtual HtmlTag* makeTagObject(std::string_view name, std::string_view source, HtmlTag* enclosing,
                                 int position);
  virtual void readAttributes(HtmlTag& tag, std::string_view attrText, int position);
  virtual void registerLexemes(LexemeChecker& checker);
  virtual void resetResults();

  // Ordinary bytes are normally copied in runs; the byte-at-a-time path stays selectable so
  // that tests can hold the fast path against it.
  void setBulkScan(bool on) { m_bulkScan = on; }

 private:
  friend class HtmlTag;
  friend class HtmlForm;
  friend class HtmlLink;
  friend class HtmlFrame;
  friend class HtmlImage;
  friend class HtmlTable;
  friend class HtmlTableRow;
  friend class HtmlTableCell;
  friend class HtmlMetaTag;

  HtmlTag* acquire(HtmlTagKind kind);
  void append(HtmlTag* object);
  HtmlTableCell* currentCell(HtmlTable** table, HtmlTableRow** row) const;
  void emitAttribute(HtmlTag& tag, std::string_view name, std::string_view value, int valuePos);
  void closeTag(std::size_t gtIndex);
  void finishTag(std::string_view text, std::size_t gtIndex);
  void fillResultStrings();
  bool textWanted() const {
    return parseMethod != ParseMethod::TagsOnly || m_currentLink != nullptr;
  }

  // Results.
  HtmlTagList m_allTags;
  HtmlFormList m_formsList;
  HtmlLinkList m_linksList;
  HtmlImageList m_imagesList;
  HtmlTableList m_tablesList;
  HtmlFrameList m_framesList;
  HtmlMetaTagList m_metaList;
  std::string m_documentTitle;
  std::string m_metaKeywords;
  std::string m_metaDescription;
  std::string m_metaAuthor;

  // Parse state.
  HtmlLink* m_currentLink = nullptr;
  HtmlTableList m_tableStack;
  HtmlTagList m_openStack;
  LexemeChecker m_checker;
  std::string m_tagBuf;
  std::string m_textBuf;
  std::string m_sourceBuf;
  std::string m_attrName;
  std::string m_attrValue;
  std::size_t m_tagStart = 0;  // 0-based index of the '<' that opened the current tag
  bool m_parsing = false;
  bool m_closing = false;
  bool m_bulkScan = true;

  // Recycled objects: per kind, the first m_poolUsed[k] entries belong to the current parse.
  std::array<std::vector<std::unique_ptr<HtmlTag>>, kHtmlTagKindCount> m_pool;
  std::array<std::size_t, kHtmlTagKindCount> m_poolUsed{};
  std::deque<HtmlAttribute> m_attrPool;  // a deque keeps attribute addresses stable
  std::size_t m_attrUsed = 0;
};
