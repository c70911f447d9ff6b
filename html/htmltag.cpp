/*
 * Reads an object's data out of storage its HtmlParser owns: attributes lie in the text store just
 * before the tag's text, and successors and link objects come from the parser's lists, so all of
 * it is valid only until the next parse.
 */
#include "html/htmltag.h"

#include "html/htmlparser.h"

// Millions of them fit in the memory a page may take.
static_assert(sizeof(void*) != 8 || sizeof(HtmlTag) <= 48);

std::span<const HtmlAttribute> HtmlTag::attributes() const
{
    if (m_attributeCount == 0)
        return {};
    // Attributes are packed right before the text, so three attributes begin 3 *
    // sizeof(HtmlAttribute) bytes before m_text.
    const char* first = m_text - std::size_t{m_attributeCount} * sizeof(HtmlAttribute);
    return {std::launder(reinterpret_cast<const HtmlAttribute*>(first)), m_attributeCount};
}

HtmlTag* HtmlTag::successor() const
{
    const HtmlTagList& all = m_ownerParser->allTags();
    const std::size_t next = std::size_t{m_index} + 1;
    // Null for the last object, or when this object no longer sits at its own index in allTags.
    return next < all.size() && all[m_index] == this ? all[next] : nullptr;
}

const HtmlAttribute* HtmlTag::findAttribute(std::string_view name) const
{
    for (const HtmlAttribute& attribute : attributes()) {
        if (equalsNoCase(attribute.name(), name))
            return &attribute;
    }
    return nullptr;
}

std::string_view HtmlTag::attributeValue(std::string_view name) const
{
    const HtmlAttribute* attribute = findAttribute(name);
    return attribute ? attribute->value() : std::string_view();
}

std::span<HtmlTag* const> HtmlLink::linkTags() const
{
    return std::span<HtmlTag* const>(ownerParser()->m_linkTagStore).subspan(m_linkTagsBegin, m_linkTagsCount);
}
