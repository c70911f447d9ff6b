/*
 * Keeps the crawl's URL queue as sorted runs ordered from largest to smallest, plus a shuffled run
 * that is taken first. It also packs redirect hops into queue entries. add locates an entry
 * through placeOf, inserts it into one run, and splits that run when it outgrows kRunEntries. take
 * pops the shuffled run first and otherwise the back of the last run. Every change keeps
 * m_runMinHeads and m_sortedCount in step with m_runs. shuffle moves everything queued into
 * m_shuffled, and m_shuffledKeys is what refuses duplicates of those entries.
 */
#include "crawl/urllists.h"

#include <algorithm>
#include <chrono>
#include <random>

// The run is the first whose smallest entry is not above the entry's; past the last run when the
// entry is below them all, in which case it belongs at the end of the last run.
UrlQueue::Place UrlQueue::placeOf(const Entry& entry) const
{
    // minAbove is true for a leading stretch of runs only, because runs go from largest to
    // smallest, so a binary search applies. With run minimums "m" then "c", the entry "f" skips
    // run 0 and lands in run 1.
    const EntryLess less;
    const auto minAbove = [&](std::size_t run) {
        if (const int order = compareHeads(m_runMinHeads[run], entry.head))
            return order > 0;
        return CaseLess()(entry.text, m_runs[run].back().text);
    };
    std::size_t low = 0;
    std::size_t high = m_runs.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (minAbove(middle))
            low = middle + 1;
        else
            high = middle;
    }
    // The entry is below every run's minimum, so it becomes the new smallest at the end of the
    // last run. On an empty queue this is run 0, index 0, which add then creates.
    if (low == m_runs.size())
        return {m_runs.empty() ? 0 : m_runs.size() - 1, m_runs.empty() ? 0 : m_runs.back().size(), false};
    const std::vector<Entry>& run = m_runs[low];
    // The comparator is reversed because runs are descending. The place is found when the entry
    // there is not below the wanted one either, that is, equal ignoring case.
    const auto at = std::lower_bound(run.begin(), run.end(), entry,
                                     [&](const Entry& queued, const Entry& wanted) { return less(wanted, queued); });
    return {low, static_cast<std::size_t>(at - run.begin()), at != run.end() && !less(*at, entry)};
}

bool UrlQueue::contains(std::string_view entry) const
{
    return placeOf(entryOf(std::string(entry))).found || m_shuffledKeys.find(entry) != m_shuffledKeys.end();
}

bool UrlQueue::add(std::string entry, bool inSeenSet)
{
    // Checked first so that an entry already in the shuffled run is not queued again among the
    // sorted ones.
    if (m_shuffledKeys.find(entry) != m_shuffledKeys.end())
        return false;
    Entry queued = entryOf(std::move(entry), inSeenSet);
    const Place place = placeOf(queued);
    if (place.found)
        return false;
    if (m_runs.empty()) {
        // Room for kRunEntries + 1, so the insert that overflows a run does not reallocate just
        // before the split.
        m_runs.emplace_back().reserve(kRunEntries + 1);
        m_runMinHeads.emplace_back();
    }
    std::vector<Entry>& run = m_runs[place.run];
    run.insert(run.begin() + static_cast<std::ptrdiff_t>(place.index), std::move(queued));
    ++m_sortedCount;
    if (run.size() > kRunEntries) {
        // The smaller half becomes a run of its own, right after this one.
        std::vector<Entry> smaller;
        smaller.reserve(kRunEntries + 1);
        // At 129 entries, the first 64 (the larger) stay and the last 65 move to a new run placed
        // after this one, which keeps the runs descending.
        const auto half = run.begin() + static_cast<std::ptrdiff_t>(run.size() / 2);
        smaller.assign(std::make_move_iterator(half), std::make_move_iterator(run.end()));
        run.erase(half, run.end());
        const CaseHead smallerMin = smaller.back().head;
        const auto next = static_cast<std::ptrdiff_t>(place.run + 1);
        m_runs.insert(m_runs.begin() + next, std::move(smaller));
        m_runMinHeads.insert(m_runMinHeads.begin() + next, smallerMin);
    }
    // Set even without a split, since the insert may have put a new smallest entry at the run's
    // end.
    m_runMinHeads[place.run] = m_runs[place.run].back().head;
    return true;
}

const std::string& UrlQueue::front() const
{
    return m_shuffled.empty() ? m_runs.back().back().text : m_shuffled.back();
}

std::string UrlQueue::take(bool* inSeenSet)
{
    if (!m_shuffled.empty()) {
        std::string entry = std::move(m_shuffled.back());
        m_shuffled.pop_back();
        // Removed from the keys as well, so the same URL can be added again later.
        m_shuffledKeys.erase(entry);
        if (inSeenSet)
            *inSeenSet = false;
        return entry;
    }
    std::vector<Entry>& run = m_runs.back();
    if (inSeenSet)
        *inSeenSet = run.back().inSeenSet;
    std::string entry = std::move(run.back().text);
    run.pop_back();
    --m_sortedCount;
    // An emptied run is dropped, so the last run always has an entry whenever sorted entries
    // remain, which front and take rely on.
    if (run.empty()) {
        m_runs.pop_back();
        m_runMinHeads.pop_back();
    } else {
        m_runMinHeads.back() = run.back().head;
    }
    return entry;
}

void UrlQueue::clear()
{
    m_runs.clear();
    m_runMinHeads.clear();
    m_sortedCount = 0;
    m_shuffled.clear();
    m_shuffledKeys.clear();
}

void UrlQueue::shuffle()
{
    // The clock's nanosecond count is cut to 32 bits to seed the generator.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    shuffle(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

void UrlQueue::shuffle(uint32_t seed)
{
    // Cleared before the early return below, so with a single entry that entry stays sorted but no
    // longer counts as in the seen set.
    for (const std::vector<Entry>& run : m_runs) {
        for (const Entry& entry : run)
            entry.inSeenSet = false;
    }
    // Take order first, so that the shuffled run covers everything queued before this call.
    std::vector<std::string> order = entries();
    if (order.size() < 2)
        return;
    std::mt19937 generator(seed);
    // Fisher-Yates: each k from size - 1 down to 1 swaps with a random index in [0, k]. The loop
    // ends when k reaches 0.
    for (std::size_t k = order.size() - 1; k >= 1; --k) {
        std::uniform_int_distribution<std::size_t> pick(0, k);
        std::swap(order[k], order[pick(generator)]);
    }
    clear();
    for (const std::string& entry : order)
        m_shuffledKeys.insert(entry);
    // Stored reversed, so order[0] sits at the back and is taken first.
    m_shuffled.assign(std::make_move_iterator(order.rbegin()), std::make_move_iterator(order.rend()));
}

std::vector<std::string> UrlQueue::entries() const
{
    // Yields take order: the shuffled run from its back, then each run from the last, each from
    // its back.
    std::vector<std::string> out(m_shuffled.rbegin(), m_shuffled.rend());
    out.reserve(size());
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run) {
        for (auto entry = run->rbegin(); entry != run->rend(); ++entry)
            out.push_back(entry->text);
    }
    return out;
}

std::string makeHopEntry(const std::string& url, int32_t chainId)
{
    return url + '\x01' + std::to_string(chainId);
}

QueueEntry splitQueueEntry(const std::string& entry)
{
    // rfind, so only the last code-1 character separates the id from the URL.
    const auto mark = entry.rfind('\x01');
    if (mark == std::string::npos)
        return {entry, false, 0};
    long long id = 0;
    // Reads leading decimal digits and stops at the first non-digit or once the value passes
    // 2,000,000,000. "12x" yields 12, and an empty tail yields 0.
    for (char c : entry.substr(mark + 1)) {
        if (c < '0' || c > '9')
            break;
        id = id * 10 + (c - '0');
        if (id > 2'000'000'000)
            break;
    }
    return {entry.substr(0, mark), true, static_cast<int32_t>(id)};
}
