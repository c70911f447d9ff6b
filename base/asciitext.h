// ASCII text helpers shared by every folder. Letter case is folded for A-Z and a-z only, never
// through a locale, so that URLs, header names and file keys compare the same on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr char foldLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char foldUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr unsigned char foldLower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The text with A-Z folded to a-z; other bytes unchanged.
std::string asciiLower(std::string_view text);

// Inline: the tokenizer compares nearly every tag name with a literal it can fold.
inline bool equalsNoCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldLower(a[i]) != foldLower(b[i]))
            return false;
    }
    return true;
}
inline bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}
bool containsNoCase(std::string_view text, std::string_view needle);

// The first position at or after `from` of any of the bytes, or npos. It reads each byte once;
// std::string_view::find_first_of searches its set with memchr once a byte, which costs more
// than the comparisons on the short sets that URLs are split by.
template <char... Bytes>
std::size_t findFirstOf(std::string_view text, std::size_t from = 0) noexcept
{
    for (std::size_t i = from; i < text.size(); ++i) {
        const char ch = text[i];
        if (((ch == Bytes) || ...))
            return i;
    }
    return std::string_view::npos;
}

// The text without blanks and control characters (bytes up to 32) at either end.
std::string_view trimBlanks(std::string_view text);
// The text without spaces and tabs at either end (header values, settings lines).
std::string_view trimSpacesAndTabs(std::string_view text);

// The first 32 bytes of a text with A-Z folded, as four numbers that compare as those bytes do
// (zeros past the end). Where two texts' heads differ they order as CaseLess orders the texts;
// equal heads tell nothing. An ordered set finds its way mostly by the heads it keeps inline.
struct CaseHead {
    std::uint64_t words[4];
};
CaseHead caseHeadOf(std::string_view text) noexcept;
// Negative, zero or positive as `a` orders before, with or after `b` by their heads.
inline int compareHeads(const CaseHead& a, const CaseHead& b) noexcept
{
    for (int i = 0; i < 4; ++i) {
        if (a.words[i] != b.words[i])
            return a.words[i] < b.words[i] ? -1 : 1;
    }
    return 0;
}

// Ordering, hash and equality that ignore ASCII letter case, for sets and maps of URLs.
struct CaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
// Deliberately not noexcept: the standard library then keeps each entry's hash, so a lookup in
// a large set compares texts only on a full hash match, as with std::hash.
struct CaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
};
// equalsNoCase eight bytes at a time, for long texts such as URLs.
bool equalsNoCaseWords(std::string_view a, std::string_view b) noexcept;
struct CaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return equalsNoCaseWords(a, b); }
};
