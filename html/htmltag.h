#pragma once
// HtmlTag: one object an HtmlParser hands out, made for a tag, a run of text or (optionally) a
// closing tag; its subclasses stand for the element kinds the parser keeps lists of. The
// parser fills them and recycles them, so they stay valid only until its next parse.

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
    int valuePos = 0; // 1-based position of the value's first character; 0 when there is no value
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
    HtmlTag()
        : m_kind(HtmlTagKind::Plain)
    {}
    // The parser keeps its objects of every kind through pointers to this base.
    virtual ~HtmlTag() = default;
    HtmlTag(const HtmlTag&) = delete;
    HtmlTag& operator=(const HtmlTag&) = delete;

    const HtmlAttributeList& attributes() const { return m_attributes; }
    // The name exactly as written; empty for a text object.
    const std::string& tagName() const { return m_tagName; }
    // The element that was open when this object was made, or null.
    HtmlTag* enclosing() const { return m_enclosing; }
    // For a tag, everything between '<' and '>' with tabs and line breaks removed; for a text
    // object, its text as written.
    const std::string& source() const { return m_source; }
    bool isTextNode() const { return m_textNode; }
    bool isClosingTag() const { return m_closingTag; }
    HtmlParser* ownerParser() const { return m_ownerParser; }
    // The next object of the same parse, or null.
    HtmlTag* successor() const { return m_successor; }
    // 1-based: for a tag, the position just after its '>'; for a text object, that of its
    // first character.
    int position() const { return m_position; }
    HtmlTagKind kind() const { return m_kind; }

    // First attribute whose name equals `name` ignoring case, or null.
    const HtmlAttribute* findAttribute(std::string_view name) const;
    // Value of that attribute; empty when the attribute is missing.
    const std::string& attributeValue(std::string_view name) const;

protected:
    // Only a subclass names its own kind, so that kind() always tells the object's class.
    explicit HtmlTag(HtmlTagKind kind)
        : m_kind(kind)
    {}

private:
    friend class HtmlParser;

    HtmlAttributeList m_attributes;
    std::string m_tagName;
    HtmlTag* m_enclosing = nullptr;
    std::string m_source;
    bool m_textNode = false;
    bool m_closingTag = false;
    HtmlTagKind m_kind;
    HtmlParser* m_ownerParser = nullptr;
    HtmlTag* m_successor = nullptr;
    int m_position = 0;
    // Nearest HtmlForm up the enclosing chain, cached so that the form-control check is O(1)
    // even in deeply nested pages.
    HtmlForm* m_enclosingForm = nullptr;
};

class HtmlForm final : public HtmlTag {
public:
    HtmlForm()
        : HtmlTag(HtmlTagKind::Form)
    {}
    // The inputs, selects and text areas found inside the form.
    const HtmlTagList& controls() const { return m_controls; }

private:
    friend class HtmlParser;
    HtmlTagList m_controls;
};

class HtmlLink final : public HtmlTag {
public:
    HtmlLink()
        : HtmlTag(HtmlTagKind::Link)
    {}
    // Every object made while this was the current link.
    const HtmlTagList& linkTags() const { return m_linkTags; }
    // The link's target: its "href" value, empty when absent.
    const std::string& href() const { return attributeValue("href"); }

private:
    friend class HtmlParser;
    HtmlTagList m_linkTags;
};

class HtmlFrame final : public HtmlTag {
public:
    HtmlFrame()
        : HtmlTag(HtmlTagKind::Frame)
    {}
};

class HtmlImage final : public HtmlTag {
public:
    HtmlImage()
        : HtmlTag(HtmlTagKind::Image)
    {}
};

class HtmlTable final : public HtmlTag {
public:
    HtmlTable()
        : HtmlTag(HtmlTagKind::Table)
    {}
    const HtmlTableRowList& rows() const { return m_rows; }

private:
    friend class HtmlParser;
    HtmlTableRowList m_rows;
};

class HtmlTableRow final : public HtmlTag {
public:
    HtmlTableRow()
        : HtmlTag(HtmlTagKind::TableRow)
    {}
    const HtmlTableCellList& cells() const { return m_cells; }

private:
    friend class HtmlParser;
    HtmlTableCellList m_cells;
};

class HtmlTableCell final : public HtmlTag {
public:
    HtmlTableCell()
        : HtmlTag(HtmlTagKind::TableCell)
    {}
    // The objects found inside the cell.
    const HtmlTagList& cellTags() const { return m_cellTags; }

private:
    friend class HtmlParser;
    HtmlTagList m_cellTags;
};

class HtmlMetaTag final : public HtmlTag {
public:
    HtmlMetaTag()
        : HtmlTag(HtmlTagKind::MetaTag)
    {}
};
