#pragma once
// BlockStore: room for the items of one parse in blocks that never move, so that a pointer
// into them stays valid until the store is cleared. A request gets its items next to each
// other; one larger than a block gets a block of its own.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <typename T, std::size_t BlockItems>
class BlockStore {
public:
    // Room for `count` items next to each other (uninitialised when T is a plain type).
    T* reserve(std::size_t count)
    {
        if (count == 0)
            return nullptr;
        if (count > m_capacity - m_used)
            startBlock(count);
        return take(count);
    }

    // The same, starting at a multiple of `alignment` from the block's start (blocks start at
    // the platform's default new alignment).
    T* reserve(std::size_t count, std::size_t alignment)
    {
        if (count == 0)
            return nullptr;
        const std::size_t padding = (alignment - m_used % alignment) % alignment;
        if (padding > m_capacity - m_used || count > m_capacity - m_used - padding)
            startBlock(count);
        else
            m_used += padding;
        return take(count);
    }

    std::size_t blockCount() const { return m_blocks.size(); }

    // Forgets every item; keeps one ordinary block for the next parse.
    void clear()
    {
        m_blocks.resize(m_firstIsOrdinary ? std::min<std::size_t>(m_blocks.size(), 1) : 0);
        m_capacity = m_blocks.empty() ? 0 : BlockItems;
        m_used = 0;
    }

private:
    void startBlock(std::size_t count)
    {
        const std::size_t size = std::max(BlockItems, count);
        if (m_blocks.empty())
            m_firstIsOrdinary = size == BlockItems;
        m_blocks.push_back(std::make_unique_for_overwrite<T[]>(size));
        m_capacity = size;
        m_used = 0;
    }

    T* take(std::size_t count)
    {
        T* room = m_blocks.back().get() + m_used;
        m_used += count;
        return room;
    }

    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0; // items in the last block
    bool m_firstIsOrdinary = false;
};
