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
        if (count > m_capacity - m_used) {
            const std::size_t size = std::max(BlockItems, count);
            if (m_blocks.empty())
                m_firstIsOrdinary = size == BlockItems;
            m_blocks.push_back(std::make_unique_for_overwrite<T[]>(size));
            m_capacity = size;
            m_used = 0;
        }
        T* room = m_blocks.back().get() + m_used;
        m_used += count;
        return room;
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
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0; // items in the last block
    bool m_firstIsOrdinary = false;
};
