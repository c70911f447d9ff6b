// HtmlParser's object side: taking objects from the recycling pools, putting each one in the
// lists of its kind and raising its events.

#include "html/htmlparser.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

HtmlTagKind tagKindForName(std::string_view name)
{
    switch (name.size()) {
    case 1:
        if (equalsNoCase(name, "a"))
            return HtmlTagKind::Link;
        break;
    case 2:
        if (equalsNoCase(name, "tr") || equalsNoCase(name, "th"))
            return HtmlTagKind::TableRow;
        if (equalsNoCase(name, "td"))
            return HtmlTagKind::TableCell;
        break;
    case 3:
        if (equalsNoCase(name, "img"))
            return HtmlTagKind::Image;
        break;
    case 4:
        if (equalsNoCase(name, "form"))
            return HtmlTagKind::Form;
        if (equalsNoCase(name, "meta"))
            return HtmlTagKind::MetaTag;
        break;
    case 5:
        if (equalsNoCase(name, "frame"))
            return HtmlTagKind::Frame;
        if (equalsNoCase(name, "table"))
            return HtmlTagKind::Table;
        break;
    case 6:
        if (equalsNoCase(name, "iframe"))
            return HtmlTagKind::Frame;
        break;
    default: break;
    }
    return HtmlTagKind::Plain;
}

bool isFormControlName(std::string_view name)
{
    return equalsNoCase(name, "input") || equalsNoCase(name, "select") || equalsNoCase(name, "textarea");
}

} // namespace

// Registration comes before the object's first event and its kind's event after onTag, so a
// handler already finds a link in links() and as currentLink(), a table on tableStack(), and
// a row or cell in its table.
void HtmlParser::registerAndReport(HtmlTag& tag)
{
    // Rows and cells make up the table; they are not content of the cell before them.
    const bool isCellContent = tag.kind() != HtmlTagKind::TableRow && tag.kind() != HtmlTagKind::TableCell;
    const OpenCell container = isCellContent ? openCell() : OpenCell{};
    if (container.cell != nullptr)
        container.cell->m_cellTags.push_back(&tag);

    switch (tag.kind()) {
    case HtmlTagKind::Plain: reportTag(tag); break;
    case HtmlTagKind::Form: {
        auto& form = static_cast<HtmlForm&>(tag);
        m_forms.push_back(&form);
        reportTag(form);
        raise(onForm, form);
        break;
    }
    case HtmlTagKind::Link: {
        auto& link = static_cast<HtmlLink&>(tag);
        m_links.push_back(&link);
        link.m_linkTagsBegin = static_cast<std::uint32_t>(m_linkTagStore.size());
        m_currentLink = &link;
        reportTag(link);
        raise(onLink, link);
        break;
    }
    case HtmlTagKind::Frame: {
        auto& frame = static_cast<HtmlFrame&>(tag);
        m_frames.push_back(&frame);
        reportTag(frame);
        raise(onFrame, frame);
        break;
    }
    case HtmlTagKind::Image: {
        auto& image = static_cast<HtmlImage&>(tag);
        m_images.push_back(&image);
        reportTag(image);
        raise(onImage, image);
        break;
    }
    case HtmlTagKind::Table: {
        auto& table = static_cast<HtmlTable&>(tag);
        m_tables.push_back(&table);
        m_tableStack.push_back(&table);
        reportTag(table);
        raise(onTable, table);
        break;
    }
    case HtmlTagKind::TableRow: {
        // Outside any table a row raises only the events of an ordinary tag.
        auto& row = static_cast<HtmlTableRow&>(tag);
        HtmlTable* table = m_tableStack.empty() ? nullptr : m_tableStack.back();
        if (table != nullptr)
            table->m_rows.push_back(&row);
        reportTag(row);
        if (table != nullptr)
            raise(onTableRow, *table, row);
        break;
    }
    case HtmlTagKind::TableCell: {
        // So does a cell while the innermost table has no row.
        auto& cell = static_cast<HtmlTableCell&>(tag);
        HtmlTable* table = m_tableStack.empty() ? nullptr : m_tableStack.back();
        HtmlTableRow* row = (table == nullptr || table->m_rows.empty()) ? nullptr : table->m_rows.back();
        if (row != nullptr)
            row->m_cells.push_back(&cell);
        reportTag(cell);
        if (row != nullptr)
            raise(onTableCell, *table, *row, cell);
        break;
    }
    case HtmlTagKind::MetaTag: {
        auto& meta = static_cast<HtmlMetaTag&>(tag);
        m_metaTags.push_back(&meta);
        reportTag(meta);
        raise(onMetaTag, meta);
        break;
    }
    }

    if (container.cell != nullptr)
        raise(onTableCellTag, *container.table, *container.row, *container.cell, tag);
}

// A new object's enclosing element is the innermost open one, whose name was read once when it
// became so.
void HtmlParser::raiseIfTitleContent(const HtmlTag& tag)
{
    if (m_openTopIsTitle && tag.enclosing() == m_openTop)
        raise(onTitleContent, tag);
}

void HtmlParser::reportTag(HtmlTag& tag)
{
    for (const HtmlAttribute& attribute : tag.attributes())
        raise(onAttribute, tag, attribute);
    raise(onTag, tag);
    raiseIfTitleContent(tag);
    // Inputs, selects and text areas belong to the nearest form that encloses them.
    HtmlForm* form = enclosingForm();
    if (form != nullptr && isFormControlName(tag.tagName())) {
        form->m_controls.push_back(&tag);
        raise(onFormControl, *form, tag);
    }
}

void HtmlParser::emitTextRun(HtmlTag* enclosing, int position)
{
    HtmlTag& text = takeObject(HtmlTagKind::Plain, enclosing, position);
    text.m_textNode = true;
    text.m_text = storeText(m_textRun);
    text.m_sourceLength = static_cast<std::uint32_t>(m_textRun.size());
    m_textRun.clear();
    appendToAllTags(text);
    addToCurrentLink(text);
    const OpenCell container = openCell();
    if (container.cell != nullptr)
        container.cell->m_cellTags.push_back(&text);
    raise(onTag, text);
    raiseIfTitleContent(text);
    if (container.cell != nullptr)
        raise(onTableCellTag, *container.table, *container.row, *container.cell, text);
}

HtmlTag& HtmlParser::makeTagObject(std::string_view name, std::string_view source, std::string_view attrText,
                                   int attrPos, HtmlTag* enclosing, int position)
{
    HtmlTag& tag = takeObject(tagKindForName(name), enclosing, position);
    m_tagAttributes.clear();
    if (!attrText.empty() && readsAttributesOf(name))
        splitAttributes(tag, attrText, attrPos);
    // An opening tag's name is the beginning of its source; a closing tag has a name only.
    storeTagText(tag, source.empty() ? name : source);
    tag.m_nameLength = static_cast<std::uint32_t>(name.size());
    tag.m_sourceLength = static_cast<std::uint32_t>(source.size());
    appendToAllTags(tag);
    return tag;
}

bool HtmlParser::readsAttributesOf(std::string_view name) const
{
    // Asked for every tag: the wanted names come first, since they turn most tags away.
    if (!attributesOnlyOf.empty()
        && std::none_of(attributesOnlyOf.begin(), attributesOnlyOf.end(),
                        [name](const std::string& wanted) { return equalsNoCase(name, wanted); }))
        return false;
    return !equalsNoCase(name, "!DOCTYPE");
}

const char* HtmlParser::storeText(std::string_view first, std::string_view second)
{
    char* room = m_textStore.reserve(first.size() + second.size());
    std::copy(first.begin(), first.end(), room);
    std::copy(second.begin(), second.end(), room + first.size());
    return room;
}

// The tag's attributes, then its text, in one piece of the text store: the tag finds its
// attributes just before its text and needs no pointer to them.
void HtmlParser::storeTagText(HtmlTag& tag, std::string_view text)
{
    if (m_tagAttributes.empty()) {
        tag.m_text = storeText(text);
        return;
    }
    const std::size_t attributeBytes = m_tagAttributes.size() * sizeof(HtmlAttribute);
    char* room = m_textStore.reserve(attributeBytes + text.size(), alignof(HtmlAttribute));
    std::uninitialized_copy(m_tagAttributes.begin(), m_tagAttributes.end(), reinterpret_cast<HtmlAttribute*>(room));
    std::copy(text.begin(), text.end(), room + attributeBytes);
    tag.m_text = room + attributeBytes;
    tag.m_attributeCount = static_cast<std::uint32_t>(m_tagAttributes.size());
}

template <typename T>
T& HtmlParser::takeFrom(Pool<T>& pool)
{
    if (pool.used == pool.items.size())
        pool.items.emplace_back();
    return pool.items[pool.used++];
}

// A recycled object keeps the memory of its lists and nothing else.
HtmlTag& HtmlParser::takeObject(HtmlTagKind kind, HtmlTag* enclosing, int position)
{
    HtmlTag* tag = nullptr;
    switch (kind) {
    case HtmlTagKind::Plain: tag = &takeFrom(m_plainPool); break;
    case HtmlTagKind::Form: {
        HtmlForm& form = takeFrom(m_formPool);
        form.m_controls.clear();
        tag = &form;
        break;
    }
    case HtmlTagKind::Link: {
        HtmlLink& link = takeFrom(m_linkPool);
        link.m_linkTagsBegin = 0;
        link.m_linkTagsCount = 0;
        tag = &link;
        break;
    }
    case HtmlTagKind::Frame: tag = &takeFrom(m_framePool); break;
    case HtmlTagKind::Image: tag = &takeFrom(m_imagePool); break;
    case HtmlTagKind::Table: {
        HtmlTable& table = takeFrom(m_tablePool);
        table.m_rows.clear();
        tag = &table;
        break;
    }
    case HtmlTagKind::TableRow: {
        HtmlTableRow& row = takeFrom(m_tableRowPool);
        row.m_cells.clear();
        tag = &row;
        break;
    }
    case HtmlTagKind::TableCell: {
        HtmlTableCell& cell = takeFrom(m_tableCellPool);
        cell.m_cellTags.clear();
        tag = &cell;
        break;
    }
    case HtmlTagKind::MetaTag: tag = &takeFrom(m_metaTagPool); break;
    }

    tag->m_text = nullptr;
    tag->m_enclosing = enclosing;
    tag->m_ownerParser = this;
    tag->m_nameLength = 0;
    tag->m_sourceLength = 0;
    tag->m_attributeCount = 0;
    tag->m_position = position;
    tag->m_textNode = false;
    tag->m_closingTag = false;
    return *tag;
}

void HtmlParser::appendToAllTags(HtmlTag& tag)
{
    tag.m_index = static_cast<std::uint32_t>(m_allTags.size());
    m_allTags.push_back(&tag);
}

void HtmlParser::addToCurrentLink(HtmlTag& tag)
{
    if (m_currentLink == nullptr)
        return;
    m_linkTagStore.push_back(&tag);
    ++m_currentLink->m_linkTagsCount;
}

HtmlParser::OpenCell HtmlParser::openCell() const
{
    if (m_tableStack.empty())
        return {};
    HtmlTable* table = m_tableStack.back();
    if (table->m_rows.empty())
        return {};
    HtmlTableRow* row = table->m_rows.back();
    if (row->m_cells.empty())
        return {};
    return {table, row, row->m_cells.back()};
}
