#include "base/compacttext.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

void CompactText::assign(std::string_view text)
{
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("CompactText: text longer than 4 GiB");
    // The text may lie inside this object or the block being replaced, so the new bytes are made
    // before the old ones go.
    unsigned char bytes[sizeof m_bytes] = {};
    if (!text.empty() && text.size() <= kInlineMax) {
        bytes[kTagByte] = static_cast<unsigned char>(text.size() << 1 | 1);
        std::memcpy(bytes + kInlineStart, text.data(), text.size());
    } else if (!text.empty()) {
        auto* held = static_cast<Block*>(std::malloc(offsetof(Block, text) + text.size() + 1));
        if (!held)
            throw std::bad_alloc();
        held->size = static_cast<std::uint32_t>(text.size());
        std::memcpy(held->text, text.data(), text.size());
        held->text[text.size()] = '\0';
        std::memcpy(bytes, &held, sizeof held);
    }
    release();
    std::memcpy(m_bytes, bytes, sizeof m_bytes);
}

std::ostream& operator<<(std::ostream& out, const CompactText& text)
{
    return out << text.view();
}
