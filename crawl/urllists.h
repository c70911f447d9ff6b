// The URL lists of a scan: the queue of entries waiting to be fetched and the sets that keep a
// scan from fetching a URL twice. All of them compare 8-bit text without regard to ASCII case.
#pragma once

#include "base/asciitext.h"
#include "crawl/urlset.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Entries waiting to be fetched. Entry 0 is taken next; an entry equal to one already queued
// (ignoring case) is refused. New entries are kept in case-insensitive order. At the start of a
// scan shuffle() puts everything queued so far into random order, and that shuffled run is taken
// before anything queued later; duplicates are refused across both parts. Taking is O(1); a
// look-up is O(log n); adding shifts part of one short run, and one add in dozens shifts part of
// the list of runs too.
class UrlQueue {
public:
    std::size_t size() const { return m_sortedCount + m_shuffled.size(); }
    bool empty() const { return size() == 0; }
    bool contains(std::string_view entry) const;

    // Inserts the entry unless an equal one (ignoring case) is queued; true when inserted.
    // `inSeenSet`: the caller has put it in the scan's seen set already, which take() tells.
    bool add(std::string entry, bool inSeenSet = false);
    // Entry 0; the queue must not be empty.
    const std::string& front() const;
    // Removes and returns entry 0; the queue must not be empty. `inSeenSet`, when given, tells
    // whether it was added as in the seen set; an entry of the shuffled run never counts so.
    std::string take(bool* inSeenSet = nullptr);
    void clear();
    // Puts every queued entry into a random order (Fisher-Yates, generator seeded from the clock).
    void shuffle();
    void shuffle(uint32_t seed);
    // Every entry in the order they would be taken.
    std::vector<std::string> entries() const;

private:
    // An entry keeps the head of its text beside it: most comparisons of an insert are settled
    // there, without a trip to the text's own memory.
    struct Entry {
        CaseHead head;
        std::string text;
        // No part of the order; shuffle() clears it, since the scan it starts empties the seen set.
        mutable bool inSeenSet = false;
    };
    struct EntryLess {
        bool operator()(const Entry& a, const Entry& b) const noexcept
        {
            if (const int order = compareHeads(a.head, b.head))
                return order < 0;
            return CaseLess()(a.text, b.text);
        }
    };
    static Entry entryOf(std::string text, bool inSeenSet = false)
    {
        return {caseHeadOf(text), std::move(text), inSeenSet};
    }
    // Where an entry stands or would stand in the sorted runs, and whether it is there.
    struct Place {
        std::size_t run = 0;
        std::size_t index = 0;
        bool found = false;
    };
    Place placeOf(const Entry& entry) const;

    // The sorted entries, in short runs rather than a tree of nodes: a search then reads a few
    // contiguous arrays instead of waiting on memory at every level. The runs, and the entries
    // within each, go from the largest to the smallest, so the entry taken next is the last of
    // the last run and taking it moves nothing. A run that grows past kRunEntries splits in two.
    static constexpr std::size_t kRunEntries = 128;
    std::vector<std::vector<Entry>> m_runs;
    std::vector<CaseHead> m_runMinHeads; // the head of each run's last (smallest) entry
    std::size_t m_sortedCount = 0;
    std::vector<std::string> m_shuffled; // shuffled run, entry 0 at the back
    std::set<std::string, CaseLess> m_shuffledKeys;
};

// A queued entry split into its URL and, for a redirect hop, the chain it continues.
struct QueueEntry {
    std::string url;
    bool isHop = false;
    int32_t chainId = 0;
};

// The hop entry for a redirect target: the URL, the character with code 1, the chain id.
std::string makeHopEntry(const std::string& url, int32_t chainId);
// Splits at the last character with code 1; without one the whole entry is the URL.
QueueEntry splitQueueEntry(const std::string& entry);
