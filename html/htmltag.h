#pragma once
// The objects an HtmlParser hands out: one per tag, text run or (optionally) closing tag.
// They are recycled by the parser that made them, so they stay valid only until its next parse.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/asciitext.h"

class HtmlParser;
class HtmlTag;

// One attribute as written in the tag: quotes removed, nothing trimmed or case-folded.
struct HtmlAttribute {
  std::string value;
  std::string name;
  HtmlTag* ownerTag = nullptr;
  int valuePos = 0;  // 1-based position of the value's first character; 0 when there is no value
};

// Which class an object is, so that the parser's hot paths need no dynamic_cast.
enum class HtmlTagKind : std::uint8_t { Plain, Form, Link, Frame, Image, Table, TableRow, TableCell, MetaTag };
inline constexpr int kHtmlTagKindCount = 9;

class HtmlForm;
class HtmlLink;
class HtmlFrame;
class HtmlImage;
class HtmlTable;
class HtmlTableRow;
class HtmlTableCell;
class HtmlMetaTag;

// The lists never own their items; every object belongs to the parser that made it.
using HtmlTagList = std::vector<HtmlTag*>;
using HtmlFormList = std::vector<HtmlForm*>;
using HtmlLinkList = std::vector<HtmlLink*>;
using HtmlImageList = std::vector<HtmlImage*>;
using HtmlTableList = std::vector<HtmlTable*>;
using HtmlFrameList = std::vector<HtmlFrame*>;
using HtmlMetaTagList = std::vector<HtmlMetaTag*>;
using HtmlTableRowList = std::vector<HtmlTableRow*>;
using HtmlTableCellList = std::vector<HtmlTableCell*>;
using HtmlAttributeList = std::vector<HtmlAttribute*>;

class HtmlTag {
 public:
  explicit HtmlTag(HtmlTagKind kind = HtmlTagKind::Plain) : m_kind(kind) {}
  virtual ~HtmlTag() = default;
  HtmlTag(const HtmlTag&) = delete;
  HtmlTag& operator=(const HtmlTag&) = delete;

  const HtmlAttributeList& attributes() const { return m_attrList; }
  const std::string& tagName() const { return m_tagName; }
  HtmlTag* enclosing() const { return m_enclosing; }
  // body and rawSource always hold the same text, so one string serves both.
  const std::string& body() const { return m_source; }
  const std::string& rawSource() const { return m_source; }
  bool isTextNode() const { return m_textNode; }
  HtmlParser* ownerParser() const { return m_ownerParser; }
  HtmlTag* successor() const { return m_successor; }
  bool isEndTag() const { return m_endTag; }
  int afterPos() const { return m_afterPos; }
  HtmlTagKind kind() const { return m_kind; }

  // First attribute whose name equals `name` ignoring case, or null.
  const HtmlAttribute* findAttribute(std::string_view name) const;
  // Value of that attribute; empty when the attribute is missing.
  const std::string& attributeValue(std::string_view name) const;

  // Registers the object in the parser's lists.
  virtual void attach(HtmlParser& parser) {}
  // Raises the events that follow onTag; the base runs the form-control check only.
  virtual void announce(HtmlParser& parser);
  virtual bool isCellContent() const { return true; }

 private:
  friend class HtmlParser;
  // Prepares a recycled object for its next use; keeps string capacity.
  void reset(HtmlParser* owner, HtmlTag* enclosing, int afterPos);
  virtual void clearOwnList() {}

  HtmlAttributeList m_attrList;
  std::string m_tagName;
  HtmlTag* m_enclosing = nullptr;
  std::string m_source;
  bool m_textNode = false;
  bool m_endTag = false;
  HtmlTagKind m_kind;
  HtmlParser* m_ownerParser = nullptr;
  HtmlTag* m_successor = nullptr;
  int m_afterPos = 0;
  // Nearest HtmlForm up the enclosing chain, cached so that the form-control check is O(1)
  // even in deeply nested pages.
  HtmlForm* m_enclosingForm = nullptr;
};

class HtmlForm final : public HtmlTag {
 public:
  HtmlForm() : HtmlTag(HtmlTagKind::Form) {}
  const HtmlTagList& controls() const { return m_formControls; }
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;

 private:
  friend class HtmlTag;
  void clearOwnList() override { m_formControls.clear(); }
  HtmlTagList m_formControls;
};

class HtmlLink final : public HtmlTag {
 public:
  HtmlLink() : HtmlTag(HtmlTagKind::Link) {}
  const HtmlTagList& linkTags() const { return m_linkTags; }
  // The link's target: its "href" value, empty when absent.
  const std::string& href() const { return attributeValue("href"); }
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;

 private:
  friend class HtmlParser;
  void clearOwnList() override { m_linkTags.clear(); }
  HtmlTagList m_linkTags;
};

class HtmlFrame final : public HtmlTag {
 public:
  HtmlFrame() : HtmlTag(HtmlTagKind::Frame) {}
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;
};

class HtmlImage final : public HtmlTag {
 public:
  HtmlImage() : HtmlTag(HtmlTagKind::Image) {}
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;
};

class HtmlTable final : public HtmlTag {
 public:
  HtmlTable() : HtmlTag(HtmlTagKind::Table) {}
  const HtmlTableRowList& rows() const { return m_tableRows; }
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;

 private:
  friend class HtmlTableRow;
  friend class HtmlTableCell;
  friend class HtmlParser;
  void clearOwnList() override { m_tableRows.clear(); }
  HtmlTableRowList m_tableRows;
};

class HtmlTableRow final : public HtmlTag {
 public:
  HtmlTableRow() : HtmlTag(HtmlTagKind::TableRow) {}
  const HtmlTableCellList& cells() const { return m_rowCells; }
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;
  bool isCellContent() const override { return false; }

 private:
  friend class HtmlTableCell;
  friend class HtmlParser;
  void clearOwnList() override { m_rowCells.clear(); }
  HtmlTableCellList m_rowCells;
};

class HtmlTableCell final : public HtmlTag {
 public:
  HtmlTableCell() : HtmlTag(HtmlTagKind::TableCell) {}
  const HtmlTagList& cellTags() const { return m_cellTags; }
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;
  bool isCellContent() const override { return false; }

 private:
  friend class HtmlParser;
  void clearOwnList() override { m_cellTags.clear(); }
  HtmlTagList m_cellTags;
};

class HtmlMetaTag final : public HtmlTag {
 public:
  HtmlMetaTag() : HtmlTag(HtmlTagKind::MetaTag) {}
  void attach(HtmlParser& parser) override;
  void announce(HtmlParser& parser) override;
};
