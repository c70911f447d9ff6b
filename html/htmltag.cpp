#include "html/htmltag.h"

#include "html/htmlparser.h"

namespace {

const std::string kEmpty;

bool isFormControlName(std::string_view name) {
  return equalsNoCase(name, "input") || equalsNoCase(name, "select") || equalsNoCase(name, "textarea");
}

}  // namespace

const HtmlAttribute* HtmlTag::findAttribute(std::string_view name) const {
  for (const HtmlAttribute* attr : m_attrList) {
    if (equalsNoCase(attr->name, name)) return attr;
  }
  return nullptr;
}

const std::string& HtmlTag::attributeValue(std::string_view name) const {
  const HtmlAttribute* attr = findAttribute(name);
  return attr ? attr->value : kEmpty;
}

void HtmlTag::reset(HtmlParser* owner, HtmlTag* enclosing, int afterPos) {
  m_attrList.clear();
  m_tagName.clear();
  m_source.clear();
  m_enclosing = enclosing;
  m_textNode = false;
  m_endTag = false;
  m_ownerParser = owner;
  m_successor = nullptr;
  m_afterPos = afterPos;
  if (enclosing == nullptr) {
    m_enclosingForm = nullptr;
  } else if (enclosing->m_kind == HtmlTagKind::Form) {
    m_enclosingForm = static_cast<HtmlForm*>(enclosing);
  } else {
    m_enclosingForm = enclosing->m_enclosingForm;
  }
  clearOwnList();
}

// Inputs, selects and text areas belong to the nearest form that encloses them.
void HtmlTag::announce(HtmlParser& parser) {
  if (m_enclosingForm == nullptr || !isFormControlName(m_tagName)) return;
  m_enclosingForm->m_formControls.push_back(this);
  parser.fireFormControl(*m_enclosingForm, *this);
}

void HtmlForm::attach(HtmlParser& parser) { parser.m_formsList.push_back(this); }

void HtmlForm::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  parser.fireForm(*this);
}

void HtmlLink::attach(HtmlParser& parser) {
  parser.m_linksList.push_back(this);
  parser.m_currentLink = this;
}

void HtmlLink::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  parser.fireLink(*this);
}

void HtmlFrame::attach(HtmlParser& parser) { parser.m_framesList.push_back(this); }

void HtmlFrame::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  parser.fireFrame(*this);
}

void HtmlImage::attach(HtmlParser& parser) { parser.m_imagesList.push_back(this); }

void HtmlImage::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  parser.fireImage(*this);
}

void HtmlTable::attach(HtmlParser& parser) {
  parser.m_tablesList.push_back(this);
  parser.m_tableStack.push_back(this);
}

void HtmlTable::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  parser.fireTable(*this);
}

void HtmlTableRow::attach(HtmlParser& parser) {
  if (!parser.m_tableStack.empty()) parser.m_tableStack.back()->m_tableRows.push_back(this);
}

void HtmlTableRow::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  if (!parser.m_tableStack.empty()) parser.fireTableRow(*parser.m_tableStack.back(), *this);
}

void HtmlTableCell::attach(HtmlParser& parser) {
  if (parser.m_tableStack.empty()) return;
  HtmlTable* table = parser.m_tableStack.back();
  if (!table->m_tableRows.empty()) table->m_tableRows.back()->m_rowCells.push_back(this);
}

void HtmlTableCell::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  if (parser.m_tableStack.empty()) return;
  HtmlTable* table = parser.m_tableStack.back();
  if (!table->m_tableRows.empty()) parser.fireTableCell(*table, *table->m_tableRows.back(), *this);
}

void HtmlMetaTag::attach(HtmlParser& parser) { parser.m_metaList.push_back(this); }

void HtmlMetaTag::announce(HtmlParser& parser) {
  HtmlTag::announce(parser);
  parser.fireMetaTag(*this);
}
