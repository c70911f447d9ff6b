#include "crawl/urllists.h"

#include <algorithm>
#include <chrono>
#include <random>

bool UrlQueue::contains(std::string_view entry) const
{
    return m_sorted.find(entryOf(std::string(entry))) != m_sorted.end()
        || m_shuffledKeys.find(entry) != m_shuffledKeys.end();
}

bool UrlQueue::add(std::string entry, bool inSeenSet)
{
    if (m_shuffledKeys.find(entry) != m_shuffledKeys.end())
        return false;
    return m_sorted.insert(entryOf(std::move(entry), inSeenSet)).second;
}

const std::string& UrlQueue::front() const
{
    return m_shuffled.empty() ? m_sorted.begin()->text : m_shuffled.back();
}

std::string UrlQueue::take(bool* inSeenSet)
{
    if (!m_shuffled.empty()) {
        std::string entry = std::move(m_shuffled.back());
        m_shuffled.pop_back();
        m_shuffledKeys.erase(entry);
        if (inSeenSet)
            *inSeenSet = false;
        return entry;
    }
    auto node = m_sorted.extract(m_sorted.begin());
    if (inSeenSet)
        *inSeenSet = node.value().inSeenSet;
    return std::move(node.value().text);
}

void UrlQueue::clear()
{
    m_sorted.clear();
    m_shuffled.clear();
    m_shuffledKeys.clear();
}

void UrlQueue::shuffle()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    shuffle(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

void UrlQueue::shuffle(uint32_t seed)
{
    for (const Entry& entry : m_sorted)
        entry.inSeenSet = false;
    // Take order first, so that the shuffled run covers everything queued before this call.
    std::vector<std::string> order = entries();
    if (order.size() < 2)
        return;
    std::mt19937 generator(seed);
    for (std::size_t k = order.size() - 1; k >= 1; --k) {
        std::uniform_int_distribution<std::size_t> pick(0, k);
        std::swap(order[k], order[pick(generator)]);
    }
    clear();
    for (const std::string& entry : order)
        m_shuffledKeys.insert(entry);
    m_shuffled.assign(std::make_move_iterator(order.rbegin()), std::make_move_iterator(order.rend()));
}

std::vector<std::string> UrlQueue::entries() const
{
    std::vector<std::string> out(m_shuffled.rbegin(), m_shuffled.rend());
    for (const Entry& entry : m_sorted)
        out.push_back(entry.text);
    return out;
}

std::string makeHopEntry(const std::string& url, int32_t chainId)
{
    return url + '\x01' + std::to_string(chainId);
}

QueueEntry splitQueueEntry(const std::string& entry)
{
    const auto mark = entry.rfind('\x01');
    if (mark == std::string::npos)
        return {entry, false, 0};
    long long id = 0;
    for (char c : entry.substr(mark + 1)) {
        if (c < '0' || c > '9')
            break;
        id = id * 10 + (c - '0');
        if (id > 2'000'000'000)
            break;
    }
    return {entry.substr(0, mark), true, static_cast<int32_t>(id)};
}
