/*
 * Backs UrlSet with two structures. Texts are appended to 1 MiB blocks by store, each as a 4-byte
 * length, a 4-byte mark and its bytes. m_slots is a linear-probing table whose size is a power of
 * two. Each nonzero slot packs the hash's top 24 bits above the text's place plus one. probe walks
 * from hash & mask to an empty slot or a matching text. insert grows the table before probing, so
 * the slot it returns stays valid for mark to write the mark bytes through.
 */
#include "crawl/urlset.h"

#include "base/asciitext.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);
constexpr std::size_t kMarkBytes = sizeof(std::int32_t);
constexpr std::size_t kHeadBytes = kLengthBytes + kMarkBytes;
constexpr std::int32_t kUnmarked = -1;
// Texts of this length or longer are refused, so a length always fits the 4-byte field.
constexpr std::size_t kLongestText = std::size_t{1} << 31;
constexpr std::size_t kFirstTableSize = 1024;

std::uint64_t tagOf(std::uint64_t hash)
{
    // Keeps the hash's top 24 bits. Shifted up by kPlaceBits, they fill bits 40 to 63 of a slot.
    return hash >> 40;
}

} // namespace

// Texts start on any byte; the length is read and written through memcpy.
std::string_view UrlSet::textAt(std::uint64_t place) const
{
    const char* start = lengthAt(place);
    std::uint32_t length = 0;
    std::memcpy(&length, start, kLengthBytes);
    return {start + kHeadBytes, length};
}

char* UrlSet::lengthAt(std::uint64_t place) const
{
    // A place holds the block number above kOffsetBits and the offset within that block in the low
    // 20 bits.
    return m_blocks[place >> kOffsetBits].get() + (place & (kBlockBytes - 1));
}

UrlSet::Probe UrlSet::probe(std::string_view entry, std::uint64_t hash) const
{
    // The mask needs a non-empty table, so contains and markedRow check m_count first and insert
    // grows first. The walk ends because at most three quarters of the slots are used, leaving an
    // empty slot.
    const std::size_t mask = m_slots.size() - 1;
    const std::uint64_t tag = tagOf(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t value = m_slots[slot];
        if (value == 0)
            return {slot, false};
        // A tag mismatch skips the slot without reading the text's memory.
        if ((value >> kPlaceBits) != tag)
            continue;
        // The minus one undoes the plus one that keeps a slot nonzero even for place 0, the first
        // text of block 0.
        const std::string_view text = textAt((value & kPlaceMask) - 1);
        if (m_caseMatters ? text == entry : equalsNoCaseWords(text, entry))
            return {slot, true};
    }
}

std::uint64_t UrlSet::hashOf(std::string_view entry)
{
    return CaseHash()(entry);
}

bool UrlSet::contains(std::string_view entry, std::uint64_t hash) const
{
    return m_count != 0 && probe(entry, hash).found;
}

void UrlSet::prefetchSlot(std::uint64_t hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

void UrlSet::prefetchText(std::uint64_t hash) const
{
    if (m_slots.empty())
        return;
    const std::uint64_t value = m_slots[hash & (m_slots.size() - 1)];
    if (value != 0 && (value >> kPlaceBits) == tagOf(hash))
        __builtin_prefetch(lengthAt((value & kPlaceMask) - 1));
}

UrlSet::Probe UrlSet::insert(std::string_view entry, std::uint64_t hash)
{
    // Three quarters full at most, so that a probe stays short.
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        growTable();
    const Probe at = probe(entry, hash);
    if (!at.found) {
        m_slots[at.slot] = (tagOf(hash) << kPlaceBits) | (store(entry) + 1);
        ++m_count;
    }
    return at;
}

bool UrlSet::add(std::string_view entry, std::uint64_t hash)
{
    return !insert(entry, hash).found;
}

char* UrlSet::markOfSlot(std::size_t slot) const
{
    return lengthAt((m_slots[slot] & kPlaceMask) - 1) + kLengthBytes;
}

bool UrlSet::mark(std::string_view entry, std::int32_t row)
{
    // insert adds the entry when missing, and its slot is read only after any growth.
    char* markBytes = markOfSlot(insert(entry, hashOf(entry)).slot);
    std::int32_t marked = kUnmarked;
    std::memcpy(&marked, markBytes, kMarkBytes);
    // An existing mark is left in place, so the first row stays.
    if (marked != kUnmarked)
        return false;
    std::memcpy(markBytes, &row, kMarkBytes);
    ++m_markedCount;
    return true;
}

std::int32_t UrlSet::markedRow(std::string_view entry) const
{
    if (m_count == 0)
        return kUnmarked;
    const Probe at = probe(entry, hashOf(entry));
    if (!at.found)
        return kUnmarked;
    std::int32_t marked = kUnmarked;
    std::memcpy(&marked, markOfSlot(at.slot), kMarkBytes);
    return marked;
}

std::uint64_t UrlSet::store(std::string_view entry)
{
    // Thrown before any block or count changes.
    if (entry.size() >= kLongestText)
        throw std::length_error("UrlSet: entry longer than 2 GiB");
    const std::size_t need = kHeadBytes + entry.size();
    if (need > kBlockBytes - m_blockUsed) {
        // A text that does not fit the rest of the block starts a new block of max(need, 1 MiB). A
        // 2 MiB text gets a block slightly larger than 2 MiB.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(std::max(need, kBlockBytes)));
        m_blockUsed = 0;
    }
    const std::uint64_t place = ((m_blocks.size() - 1) << kOffsetBits) | m_blockUsed;
    char* start = m_blocks.back().get() + m_blockUsed;
    const auto length = static_cast<std::uint32_t>(entry.size());
    std::memcpy(start, &length, kLengthBytes);
    std::memcpy(start + kLengthBytes, &kUnmarked, kMarkBytes);
    std::memcpy(start + kHeadBytes, entry.data(), entry.size());
    // A block that one long text overfilled takes nothing more.
    m_blockUsed = std::min(m_blockUsed + need, kBlockBytes);
    return place;
}

void UrlSet::growTable()
{
    std::vector<std::uint64_t> old = std::move(m_slots);
    // Slots keep only the tag, not the full hash, so each text is hashed again to find its slot in
    // the larger table.
    m_slots.assign(std::max(kFirstTableSize, old.size() * 2), 0);
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint64_t value : old) {
        if (value == 0)
            continue;
        std::size_t slot = hashOf(textAt((value & kPlaceMask) - 1)) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = value;
    }
}

void UrlSet::clear()
{
    // Fresh vectors release their memory. Setting m_blockUsed to kBlockBytes makes the next store
    // start a block.
    m_slots = std::vector<std::uint64_t>();
    m_blocks = std::vector<std::unique_ptr<char[]>>();
    m_blockUsed = kBlockBytes;
    m_count = 0;
    m_markedCount = 0;
}
