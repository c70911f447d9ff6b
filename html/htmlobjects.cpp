// HtmlParser's object side: taking objects from the recycling pools, putting each one in the
// lists of its kind and raising its events.

#include "html/htmlparser.h"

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

std::unique_ptr<HtmlTag> newTagObject(HtmlTagKind kind)
{
    switch (kind) {
    case HtmlTagKind::Form: return std::make_unique<HtmlForm>();
    case HtmlTagKind::Link: return std::make_unique<HtmlLink>();
    case HtmlTagKind::Frame: return std::make_unique<HtmlFrame>();
    case HtmlTagKind::Image: return std::make_unique<HtmlImage>();
    case HtmlTagKind::Table: return std::make_unique<HtmlTable>();
    case HtmlTagKind::TableRow: return std::make_unique<HtmlTableRow>();
    case HtmlTagKind::TableCell: return std::make_unique<HtmlTableCell>();
    case HtmlTagKind::MetaTag: return std::make_unique<HtmlMetaTag>();
    case HtmlTagKind::Plain: break;
    }
    return std::make_unique<HtmlTag>();
}

bool isFormControlName(std::string_view name)
{
    return equalsNoCase(name, "input") || equalsNoCase(name, "select") || equalsNoCase(name, "textarea");
}

} // namespace

// Registration comes before the object's first event and its kind's event after onTag, so a
// handler already finds a link in links() and as currentLink(), a table on tableStack(), and
// a row or cell in its table.
void HtmlParser::registerAndReport(HtmlTag& tag, std::string_view attrText, int attrPos)
{
    // Rows and cells make up the table; they are not content of the cell before them.
    const bool isCellContent = tag.kind() != HtmlTagKind::TableRow && tag.kind() != HtmlTagKind::TableCell;
    const OpenCell container = isCellContent ? openCell() : OpenCell{};
    if (container.cell != nullptr)
        container.cell->m_cellTags.push_back(&tag);

    switch (tag.kind()) {
    case HtmlTagKind::Plain: reportTag(tag, attrText, attrPos); break;
    case HtmlTagKind::Form: {
        auto& form = static_cast<HtmlForm&>(tag);
        m_forms.push_back(&form);
        reportTag(form, attrText, attrPos);
        raise(onForm, form);
        break;
    }
    case HtmlTagKind::Link: {
        auto& link = static_cast<HtmlLink&>(tag);
        m_links.push_back(&link);
        m_currentLink = &link;
        reportTag(link, attrText, attrPos);
        raise(onLink, link);
        break;
    }
    case HtmlTagKind::Frame: {
        auto& frame = static_cast<HtmlFrame&>(tag);
        m_frames.push_back(&frame);
        reportTag(frame, attrText, attrPos);
        raise(onFrame, frame);
        break;
    }
    case HtmlTagKind::Image: {
        auto& image = static_cast<HtmlImage&>(tag);
        m_images.push_back(&image);
        reportTag(image, attrText, attrPos);
        raise(onImage, image);
        break;
    }
    case HtmlTagKind::Table: {
        auto& table = static_cast<HtmlTable&>(tag);
        m_tables.push_back(&table);
        m_tableStack.push_back(&table);
        reportTag(table, attrText, attrPos);
        raise(onTable, table);
        break;
    }
    case HtmlTagKind::TableRow: {
        // Outside any table a row raises only the events of an ordinary tag.
        auto& row = static_cast<HtmlTableRow&>(tag);
        HtmlTable* table = m_tableStack.empty() ? nullptr : m_tableStack.back();
        if (table != nullptr)
            table->m_rows.push_back(&row);
        reportTag(row, attrText, attrPos);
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
        reportTag(cell, attrText, attrPos);
        if (row != nullptr)
            raise(onTableCell, *table, *row, cell);
        break;
    }
    case HtmlTagKind::MetaTag: {
        auto& meta = static_cast<HtmlMetaTag&>(tag);
        m_metaTags.push_back(&meta);
        reportTag(meta, attrText, attrPos);
        raise(onMetaTag, meta);
        break;
    }
    }

    if (container.cell != nullptr)
        raise(onTableCellTag, *container.table, *container.row, *container.cell, tag);
}

void HtmlParser::reportTag(HtmlTag& tag, std::string_view attrText, int attrPos)
{
    readAttributes(tag, attrText, attrPos);
    raise(onTag, tag);
    // Inputs, selects and text areas belong to the nearest form that encloses them.
    HtmlForm* form = tag.m_enclosingForm;
    if (form != nullptr && isFormControlName(tag.m_tagName)) {
        form->m_controls.push_back(&tag);
        raise(onFormControl, *form, tag);
    }
}

void HtmlParser::emitTextRun(HtmlTag* enclosing, int position)
{
    HtmlTag& text = takeObject(HtmlTagKind::Plain, enclosing, position);
    text.m_textNode = true;
    // Hand the run over instead of copying it; the next run goes on in the object's old,
    // emptied buffer.
    text.m_source.swap(m_textRun);
    m_textRun.clear();
    appendToAllTags(text);
    if (m_currentLink != nullptr)
        m_currentLink->m_linkTags.push_back(&text);
    const OpenCell container = openCell();
    if (container.cell != nullptr)
        container.cell->m_cellTags.push_back(&text);
    raise(onTag, text);
    if (container.cell != nullptr)
        raise(onTableCellTag, *container.table, *container.row, *container.cell, text);
}

HtmlTag& HtmlParser::makeTagObject(std::string_view name, std::string_view source, HtmlTag* enclosing, int position)
{
    HtmlTag& tag = takeObject(tagKindForName(name), enclosing, position);
    tag.m_tagName.assign(name);
    tag.m_source.assign(source);
    appendToAllTags(tag);
    return tag;
}

// A recycled object keeps the memory of its strings and lists and nothing else.
HtmlTag& HtmlParser::takeObject(HtmlTagKind kind, HtmlTag* enclosing, int position)
{
    const auto k = static_cast<std::size_t>(kind);
    auto& pool = m_pool[k];
    if (m_poolUsed[k] == pool.size())
        pool.push_back(newTagObject(kind));
    HtmlTag& tag = *pool[m_poolUsed[k]++];

    tag.m_attributes.clear();
    tag.m_tagName.clear();
    tag.m_source.clear();
    tag.m_enclosing = enclosing;
    tag.m_textNode = false;
    tag.m_closingTag = false;
    tag.m_ownerParser = this;
    tag.m_successor = nullptr;
    tag.m_position = position;
    if (enclosing == nullptr) {
        tag.m_enclosingForm = nullptr;
    } else if (enclosing->m_kind == HtmlTagKind::Form) {
        tag.m_enclosingForm = static_cast<HtmlForm*>(enclosing);
    } else {
        tag.m_enclosingForm = enclosing->m_enclosingForm;
    }

    switch (kind) {
    case HtmlTagKind::Form: static_cast<HtmlForm&>(tag).m_controls.clear(); break;
    case HtmlTagKind::Link: static_cast<HtmlLink&>(tag).m_linkTags.clear(); break;
    case HtmlTagKind::Table: static_cast<HtmlTable&>(tag).m_rows.clear(); break;
    case HtmlTagKind::TableRow: static_cast<HtmlTableRow&>(tag).m_cells.clear(); break;
    case HtmlTagKind::TableCell: static_cast<HtmlTableCell&>(tag).m_cellTags.clear(); break;
    case HtmlTagKind::Plain:
    case HtmlTagKind::Frame:
    case HtmlTagKind::Image:
    case HtmlTagKind::MetaTag: break;
    }
    return tag;
}

void HtmlParser::appendToAllTags(HtmlTag& tag)
{
    if (!m_allTags.empty())
        m_allTags.back()->m_successor = &tag;
    m_allTags.push_back(&tag);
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
