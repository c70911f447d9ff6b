#include "html/htmltag.h"

namespace {

const std::string kEmpty;

} // namespace

const HtmlAttribute* HtmlTag::findAttribute(std::string_view name) const
{
    for (const HtmlAttribute* attribute : m_attributes) {
        if (equalsNoCase(attribute->name, name))
            return attribute;
    }
    return nullptr;
}

const std::string& HtmlTag::attributeValue(std::string_view name) const
{
    const HtmlAttribute* attribute = findAttribute(name);
    return attribute ? attribute->value : kEmpty;
}
