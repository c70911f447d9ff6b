// A set of URLs that ignores ASCII letter case (unless told otherwise), sized for the millions
// of a large crawl: every text is stored once, packed into large blocks, and found through an
// open-addressing table of 8-byte slots. Only membership, one mark per entry (with the row it
// stands for), the counts and clearing are offered; nothing is ever removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class UrlSet {
public:
    // Case is ignored as the queue ignores it; a set of other texts may need it to matter.
    enum class LetterCase { Ignored, Matters };
    explicit UrlSet(LetterCase letterCase = LetterCase::Ignored)
        : m_caseMatters(letterCase == LetterCase::Matters)
    {}

    // Inserts the entry unless an equal one (ignoring case, unless it matters) is held; true
    // when inserted.
    bool add(std::string_view entry) { return add(entry, hashOf(entry)); }
    bool contains(std::string_view entry) const { return contains(entry, hashOf(entry)); }

    // For a caller that looks up many entries in a row. A look-up in a large set waits twice on
    // memory, for the slot and for the text; hints given a few entries ahead let those waits
    // overlap. `hash` is always hashOf(entry).
    static std::uint64_t hashOf(std::string_view entry);
    bool add(std::string_view entry, std::uint64_t hash);
    bool contains(std::string_view entry, std::uint64_t hash) const;
    // Brings the slot where a look-up of the hash starts into the cache.
    void prefetchSlot(std::uint64_t hash) const;
    // Brings the text a look-up of the hash compares first into the cache; best when the slot
    // came in earlier.
    void prefetchText(std::uint64_t hash) const;
    // Marks the entry with the row its request made (an index, 0 or more), adding it first when
    // it is not held; true when it was not marked before. A second mark keeps the first row.
    bool mark(std::string_view entry, std::int32_t row);
    bool isMarked(std::string_view entry) const { return markedRow(entry) >= 0; }
    // The row the entry was marked with; -1 when it is not marked.
    std::int32_t markedRow(std::string_view entry) const;
    std::size_t size() const { return m_count; }
    std::size_t markedCount() const { return m_markedCount; }
    // Empties the set and gives its memory back.
    void clear();

private:
    static constexpr unsigned kOffsetBits = 20; // a block holds 1 MiB of texts
    static constexpr std::size_t kBlockBytes = std::size_t{1} << kOffsetBits;
    static constexpr unsigned kPlaceBits = 40; // where a text lies: block number and offset
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;

    struct Probe {
        std::size_t slot;
        bool found;
    };
    Probe probe(std::string_view entry, std::uint64_t hash) const;
    // Stores the entry when it is not held; where it lies, and whether it was held before.
    Probe insert(std::string_view entry, std::uint64_t hash);
    std::string_view textAt(std::uint64_t place) const;
    char* lengthAt(std::uint64_t place) const;
    char* markOfSlot(std::size_t slot) const;
    // Copies the entry into the blocks; returns its place.
    std::uint64_t store(std::string_view entry);
    void growTable();

    // 0: empty; otherwise the hash's top 24 bits above the text's place plus one.
    std::vector<std::uint64_t> m_slots;
    // Each text is a 4-byte length and a 4-byte mark (the marked row, -1 when unmarked)
    // followed by its bytes. A text longer than a block gets a block of its own.
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = kBlockBytes; // bytes used in the last block; full when there is none
    std::size_t m_count = 0;
    std::size_t m_markedCount = 0;
    bool m_caseMatters = false;
};
