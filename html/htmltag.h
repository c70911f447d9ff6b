#pragma once
// HtmlTag: one object an HtmlParser hands out, made for a tag, a run of text or (optionally) a
// closing tag; its subclasses stand for the element kinds the parser keeps lists of. The
// parser fills them and recycles them, so they stay valid only until its next parse (or until
// it releases its results). Their texts are views into the parser's own text store, which
// lives just as long.
//
// A page can hold millions of tags, so an object is kept small: no strings or lists of its
// own for what every tag has, and no virtual functions (kind() tells the class).

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "base/asciitext.h"

class HtmlParser;
class HtmlTag;

// One attribute as written in the tag: quotes removed, nothing trimmed or case-folded.
class HtmlAttribute {
public:
    std::string_view name() const { return {m_chars, m_nameLength}; }
    std::string_view value() const { return {m_chars + m_nameLength, m_valueLength}; }
    const HtmlTag* ownerTag() const { return m_ownerTag; }
    // 1-based position of the value's first character; 0 when there is no value.
    int valuePos() const { return m_valuePos; }

private:
    friend class HtmlParser;
    const char* m_chars = nullptr; // the name, the value right after it
    std::uint32_t m_nameLength = 0;
    std::uint32_t m_valueLength = 0;
    const HtmlTag* m_ownerTag = nullptr;
    int m_valuePos = 0;
};

// Which class an object is, so that the parser's hot paths need no dynamic_cast.
enum class HtmlTagKind : std::uint8_t { Plain, Form, Link, Frame, Image, Table, TableRow, TableCell, MetaTag };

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

class HtmlTag {
public:
    HtmlTag() = default;
    HtmlTag(const HtmlTag&) = delete;
    HtmlTag& operator=(const HtmlTag&) = delete;

    std::span<const HtmlAttribute> attributes() const;
    // The name exactly as written; empty for a text object.
    std::string_view tagName() const { return {m_text, m_nameLength}; }
    // The element that was open when this object was made, or null.
    HtmlTag* enclosing() const { return m_enclosing; }
    // For a tag, everything between '<' and '>' with tabs and line breaks removed; for a text
    // object, its text as written; empty for a closing tag.
    std::string_view source() const { return {m_text, m_sourceLength}; }
    bool isTextNode() const { return m_textNode; }
    bool isClosingTag() const { return m_closingTag; }
    HtmlParser* ownerParser() const { return m_ownerParser; }
    // The next object of the same parse, or null.
    HtmlTag* successor() const;
    // 1-based: for a tag, the position just after its '>'; for a text object, that of its
    // first character.
    int position() const { return m_position; }
    HtmlTagKind kind() const { return m_kind; }

    // First attribute whose name equals `name` ignoring case, or null.
    const HtmlAttribute* findAttribute(std::string_view name) const;
    // Value of that attribute; empty when the attribute is missing.
    std::string_view attributeValue(std::string_view name) const;

protected:
    // Only a subclass names its own kind, so that kind() always tells the object's class.
    explicit HtmlTag(HtmlTagKind kind)
        : m_kind(kind)
    {}

private:
    friend class HtmlParser;

    // The source; the name is its beginning (a closing tag keeps only its name). The
    // attributes lie right before it.
    const char* m_text = nullptr;
    HtmlTag* m_enclosing = nullptr;
    HtmlParser* m_ownerParser = nullptr;
    std::uint32_t m_nameLength = 0;
    std::uint32_t m_sourceLength = 0;
    std::uint32_t m_attributeCount = 0;
    std::uint32_t m_index = 0; // in the parser's allTags
    int m_position = 0;
    HtmlTagKind m_kind = HtmlTagKind::Plain;
    bool m_textNode = false;
    bool m_closingTag = false;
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
    std::span<HtmlTag* const> linkTags() const;
    // The link's target: its "href" value, empty when absent.
    std::string_view href() const { return attributeValue("href"); }

private:
    friend class HtmlParser;
    // Where its objects are in the parser's list of link objects: a link collects objects
    // only while it is the current one, and no other link does meanwhile.
    std::uint32_t m_linkTagsBegin = 0;
    std::uint32_t m_linkTagsCount = 0;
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
