#include "base/asciitext.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = foldLower(c);
    return out;
}

// Headers are searched for several names per reply. A place is worth a full comparison only
// where both the needle's first and last bytes stand (in either case); SSE2 looks for such
// places sixteen at a time, then the rest goes byte by byte.
bool containsNoCase(std::string_view text, std::string_view needle)
{
    if (needle.empty())
        return true;
    if (needle.size() > text.size())
        return false;
    const std::size_t last = needle.size() - 1;
    const char firstLower = foldLower(needle.front());
    const char firstUpper = foldUpper(needle.front());
    const char lastLower = foldLower(needle.back());
    const char lastUpper = foldUpper(needle.back());
    const std::size_t starts = text.size() - last;
    const char* const s = text.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i firstLowers = _mm_set1_epi8(firstLower);
    const __m128i firstUppers = _mm_set1_epi8(firstUpper);
    const __m128i lastLowers = _mm_set1_epi8(lastLower);
    const __m128i lastUppers = _mm_set1_epi8(lastUpper);
    for (; i + 16 <= starts; i += 16) {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + last));
        const __m128i firstHits
            = _mm_or_si128(_mm_cmpeq_epi8(firsts, firstLowers), _mm_cmpeq_epi8(firsts, firstUppers));
        const __m128i lastHits = _mm_or_si128(_mm_cmpeq_epi8(lasts, lastLowers), _mm_cmpeq_epi8(lasts, lastUppers));
        for (auto places = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstHits, lastHits))); places != 0;
             places &= places - 1) {
            if (equalsNoCaseWords(text.substr(i + static_cast<std::size_t>(std::countr_zero(places)), needle.size()),
                                  needle))
                return true;
        }
    }
#endif
    for (; i < starts; ++i) {
        if ((s[i] == firstLower || s[i] == firstUpper) && (s[i + last] == lastLower || s[i + last] == lastUpper)
            && equalsNoCaseWords(text.substr(i, needle.size()), needle))
            return true;
    }
    return false;
}

std::string_view trimBlanks(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

std::string_view trimSpacesAndTabs(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

namespace {

// Eight bytes at a time: URLs in sets and queues share long prefixes, so the byte loop was the
// cost of every lookup.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t foldWord(std::uint64_t word)
{
    // Per byte, without carries between bytes: the high bit of `atLeastA` is set where the low
    // seven bits are >= 'A', that of `pastZ` where they are > 'Z'; bytes >= 0x80 never fold.
    const std::uint64_t low7 = word & ~kHighBits;
    const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kEveryByte;
    const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kEveryByte;
    const std::uint64_t upper = (atLeastA ^ pastZ) & ~word & kHighBits;
    return word | (upper >> 2); // 0x80 >> 2 is the case bit 0x20
}

std::uint64_t loadWord(const char* bytes, std::size_t count = 8)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
}

// The last `count` (1 to 8) bytes of text[0, end) as loadWord reads them. A text of eight bytes
// or more gives its last eight in one load and shifts out those already read: a copy of a
// varying length is a call into the C library.
std::uint64_t loadTail(const char* text, std::size_t end, std::size_t count)
{
    if (end < 8)
        return loadWord(text + end - count, count);
    return loadWord(text + end - 8) >> (8 * (8 - count));
}

// Whether two words of text are equal ignoring case. Texts compared mostly share their bytes
// as written (a URL's scheme, host and path), and equal words need no folding.
bool equalWordsNoCase(std::uint64_t a, std::uint64_t b)
{
    return a == b || foldWord(a) == foldWord(b);
}

// Compares folded words as texts: the lowest differing byte decides (little-endian loads).
int compareWords(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t diff = a ^ b;
    if (diff == 0)
        return 0;
    const int shift = std::countr_zero(diff) & ~7;
    return ((a >> shift) & 0xFF) < ((b >> shift) & 0xFF) ? -1 : 1;
}

} // namespace

bool equalsNoCaseWords(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        if (!equalWordsNoCase(loadWord(a.data() + i), loadWord(b.data() + i)))
            return false;
    }
    const std::size_t rest = a.size() - i;
    return rest == 0 || equalWordsNoCase(loadTail(a.data(), a.size(), rest), loadTail(b.data(), b.size(), rest));
}

CaseHead caseHeadOf(std::string_view text) noexcept
{
    CaseHead head{};
    for (std::size_t i = 0; i < 4 && i * 8 < text.size(); ++i) {
        const std::size_t count = std::min<std::size_t>(8, text.size() - i * 8);
        // Big-endian, so that the first byte weighs most, as in a comparison of texts.
        head.words[i] = __builtin_bswap64(foldWord(loadWord(text.data() + i * 8, count)));
    }
    return head;
}

bool CaseLess::operator()(std::string_view a, std::string_view b) const noexcept
{
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t wordA = loadWord(a.data() + i);
        const std::uint64_t wordB = loadWord(b.data() + i);
        if (wordA == wordB)
            continue;
        if (const int order = compareWords(foldWord(wordA), foldWord(wordB)))
            return order < 0;
    }
    if (i < n) {
        const std::size_t rest = n - i;
        if (const int order
            = compareWords(foldWord(loadTail(a.data(), n, rest)), foldWord(loadTail(b.data(), n, rest))))
            return order < 0;
    }
    return a.size() < b.size();
}

std::size_t CaseHash::operator()(std::string_view text) const
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = text.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        hash = (hash ^ foldWord(loadWord(text.data() + i))) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (i < text.size()) {
        hash = (hash ^ foldWord(loadTail(text.data(), text.size(), text.size() - i))) * kMultiplier;
        hash ^= hash >> 29;
    }
    hash *= kMultiplier;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}
