// A text in eight bytes: up to six bytes are held in the object itself, a longer text on the
// heap in one piece of exactly its size (a length, the bytes, a terminating NUL). A result
// table of a million rows keeps ten texts a row, most of them short or empty; as std::string
// each would take 32 bytes in the row, and a header text built by appending would carry up to
// twice its length in spare capacity.
//
// It is a value like std::string (copies are deep) that is read as a std::string_view and
// assigned from any text; it is not edited in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

class CompactText {
public:
    CompactText() noexcept = default;
    CompactText(std::string_view text) { assign(text); }
    CompactText(const std::string& text) { assign(text); }
    CompactText(const char* text) { assign(text); }
    CompactText(const CompactText& other) { assign(other.view()); }
    CompactText(CompactText&& other) noexcept { takeFrom(other); }
    ~CompactText() { release(); }

    CompactText& operator=(const CompactText& other)
    {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept
    {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }
    CompactText& operator=(std::string_view text)
    {
        assign(text);
        return *this;
    }
    CompactText& operator=(const std::string& text) { return *this = std::string_view(text); }
    CompactText& operator=(const char* text) { return *this = std::string_view(text); }

    bool empty() const noexcept { return size() == 0; }
    std::size_t size() const noexcept
    {
        if (isInline())
            return m_bytes[kTagByte] >> 1;
        const Block* held = block();
        return held ? held->size : 0;
    }
    const char* data() const noexcept
    {
        if (isInline())
            return reinterpret_cast<const char*>(m_bytes + kInlineStart);
        const Block* held = block();
        return held ? held->text : "";
    }
    const char* c_str() const noexcept { return data(); }
    std::string_view view() const noexcept { return {data(), size()}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }
    void clear() noexcept { release(); }

    friend bool operator==(const CompactText& a, const CompactText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const CompactText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const CompactText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const CompactText& a, const char* b) noexcept { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const CompactText& text);
    friend std::string operator+(const std::string& a, const CompactText& b) { return a + std::string(b.view()); }
    friend std::string operator+(const CompactText& a, const char* b) { return std::string(a.view()) + b; }

private:
    struct Block {
        std::uint32_t size;
        char text[1]; // size bytes and a NUL
    };
    // The bytes hold a heap pointer, null for the empty text, or an inline text: the byte that
    // would be the pointer's lowest (always even, as malloc aligns) is then the length times two
    // plus one, and the text and its NUL follow in the other seven.
    static constexpr std::size_t kInlineMax = sizeof(Block*) - 2;
    static constexpr std::size_t kTagByte = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : sizeof(Block*) - 1;
    static constexpr std::size_t kInlineStart = kTagByte == 0 ? 1 : 0;

    bool isInline() const noexcept { return (m_bytes[kTagByte] & 1) != 0; }
    Block* block() const noexcept
    {
        Block* held = nullptr;
        std::memcpy(&held, m_bytes, sizeof held);
        return held;
    }
    void takeFrom(CompactText& other) noexcept
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        std::memset(other.m_bytes, 0, sizeof other.m_bytes);
    }
    void assign(std::string_view text);
    // Inline: most texts a row lets go of are short or empty and hold no block.
    void release() noexcept
    {
        if (!isInline()) {
            if (Block* held = block())
                std::free(held);
        }
        std::memset(m_bytes, 0, sizeof m_bytes);
    }

    alignas(Block*) unsigned char m_bytes[sizeof(Block*)] = {};
};

static_assert(sizeof(CompactText) == sizeof(void*), "a row's texts take one pointer each");
