/*
 * Stores result rows in 1000-row chunks that are allocated on first write. Growing by a block only
 * adds null chunk slots, so row addresses never move. commitAppend indexes each row by its chain
 * id: the first two rows sit inline in m_chainFirstRows, and from a third row on the chain's full
 * list moves to m_longChains. chainHead, chainCount and chainRows read only that index.
 */
#include "crawl/rowtable.h"

#include <algorithm>

RowTable::RowTable()
{
    grow();
}

void RowTable::grow()
{
    ++m_blockCount;
    // Each block adds kGrowthStep / kChunkRows = 100 null slots; existing chunks stay where they
    // are.
    m_chunks.resize(static_cast<std::size_t>(m_blockCount) * (kGrowthStep / kChunkRows));
}

std::unique_ptr<ResultRow[]>& RowTable::makeChunk(std::unique_ptr<ResultRow[]>& chunk)
{
    chunk = std::make_unique<ResultRow[]>(kChunkRows);
    return chunk;
}

const ResultRow& RowTable::untouchedRow()
{
    static const ResultRow reset;
    return reset;
}

void RowTable::reset()
{
    // Rows at or past m_highWater were never handed out, so only rows below it can hold data.
    for (int32_t i = 0; i < m_highWater; ++i)
        (*this)[i].reset();
    m_rowCount = 0;
    m_highWater = 0;
    m_chainFirstRows = {};
    m_longChains = {};
}

ResultRow& RowTable::beginAppend()
{
    if (m_rowCount == capacity())
        grow();
    m_highWater = std::max(m_highWater, m_rowCount + 1);
    return (*this)[m_rowCount];
}

int32_t RowTable::commitAppend()
{
    const int32_t index = m_rowCount++;
    const int32_t chain = (*this)[index].chainId;
    if (chain <= 0)
        return index; // rows read from a report belong to no chain
    const auto position = static_cast<std::size_t>(chain);
    if (position >= m_chainFirstRows.size())
        m_chainFirstRows.resize(std::max(position + 1, m_chainFirstRows.size() * 2), kNoRows);
    std::array<int32_t, 2>& first = m_chainFirstRows[position];
    if (first[0] < 0) {
        first[0] = index;
    } else if (first[1] < 0) {
        first[1] = index;
    } else {
        std::vector<int32_t>& rows = m_longChains[chain];
        // The third row of a chain first copies the two inline indices, so the list holds every
        // row in order.
        if (rows.empty())
            rows.assign(first.begin(), first.end());
        rows.push_back(index);
    }
    return index;
}

int32_t RowTable::chainHead(int32_t chainId) const
{
    const auto position = static_cast<std::size_t>(chainId);
    return chainId > 0 && position < m_chainFirstRows.size() ? m_chainFirstRows[position][0] : -1;
}

int32_t RowTable::chainCount(int32_t chainId) const
{
    const int32_t head = chainHead(chainId);
    return head < 0 ? 0 : redirectDigits((*this)[head].redirects);
}

std::span<const int32_t> RowTable::chainRows(int32_t chainId) const
{
    const auto position = static_cast<std::size_t>(chainId);
    if (chainId <= 0 || position >= m_chainFirstRows.size() || m_chainFirstRows[position][0] < 0)
        return {};
    const std::array<int32_t, 2>& first = m_chainFirstRows[position];
    // The span points into the table's own index, so it should be used before the next
    // commitAppend, which may resize or extend that index.
    if (first[1] < 0)
        return {first.data(), 1};
    const auto it = m_longChains.find(chainId);
    if (it != m_longChains.end())
        return it->second;
    return first;
}

std::string incrementRedirects(const std::string& redirects)
{
    const auto blank = redirects.find(' ');
    const std::string number = redirects.substr(0, blank);
    const std::string remainder = blank == std::string::npos ? std::string() : redirects.substr(blank + 1);
    // Digits are read only up to the first non-digit, and reading stops once past one billion, so
    // "x" counts as 0 and becomes "1 ".
    long long value = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > 1'000'000'000)
            break;
    }
    return std::to_string(value + 1) + ' ' + remainder;
}

int32_t redirectDigits(const std::string& redirects)
{
    long long value = 0;
    // Every digit anywhere counts, not only leading ones: "3  Loop" gives 3, and values past two
    // billion are clamped to 2000000000.
    for (char c : redirects) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > 2'000'000'000)
                return 2'000'000'000;
        }
    }
    return static_cast<int32_t>(value);
}
