// A list of texts held back to back in one buffer, with where each ends: a dozen header lines or
// a page's hundreds of URLs take one allocation or two instead of one each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class PackedTexts {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const PackedTexts& texts, std::size_t index)
            : m_texts(&texts)
            , m_index(index)
        {}
        std::string_view operator*() const { return (*m_texts)[m_index]; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const Iterator& other) const = default;

    private:
        const PackedTexts* m_texts = nullptr;
        std::size_t m_index = 0;
    };

    PackedTexts() = default;
    PackedTexts(std::initializer_list<std::string_view> texts)
    {
        for (const std::string_view text : texts)
            push_back(text);
    }
    explicit PackedTexts(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts)
            push_back(text);
    }

    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t start = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_text).substr(start, m_ends[i] - start);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }
    // Every text's bytes, one after the other, with nothing between them.
    std::size_t byteCount() const { return m_text.size(); }

    // Room for texts of this many bytes in all, and for this many texts, taken at once.
    void reserve(std::size_t bytes, std::size_t count)
    {
        m_text.reserve(bytes);
        m_ends.reserve(count);
    }
    void push_back(std::string_view text)
    {
        m_text += text;
        m_ends.push_back(m_text.size());
    }
    void clear()
    {
        m_text.clear();
        m_ends.clear();
    }
    bool operator==(const PackedTexts& other) const = default;

private:
    std::string m_text;
    std::vector<std::size_t> m_ends;
};
