#pragma once
// LexemeChecker: recognises the few lexemes that switch the tokenizer into and out of skipping
// mode (comments and script bodies) while it is fed the document one lower-cased byte at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LexemeChecker {
public:
    // What the byte just fed completed.
    enum class Match : std::uint8_t { None, Opening, Closing };

    // Registers one pair of an opening and a closing lexeme, both in lower case.
    void addPair(std::string opening, std::string closing);
    // Forgets every partial match, as at the start of a document.
    void restart() { m_state = 0; }

    // Feeds one byte (already lower-cased). A closing lexeme wins over an opening one completed
    // by the same byte. Openers and closers are matched all the time, inside and outside skipped
    // regions, so any closer ends any skipped region.
    Match feed(unsigned char lowerByte)
    {
        const std::uint16_t step = m_steps[m_state * m_byteClassCount + m_byteClass[lowerByte]];
        m_state = step & kStateMask;
        return static_cast<Match>(step >> kMatchShift);
    }

    // True when feeding `byte` (as written) would answer Match::None and change nothing, which
    // lets the tokenizer copy ordinary bytes in bulk.
    bool ignores(unsigned char byte) const { return m_state == 0 && !m_startsLexeme[byte]; }
    // True when `byte` (in either case) is the first byte of some lexeme.
    bool startsLexeme(unsigned char byte) const { return m_startsLexeme[byte]; }

private:
    // A state is a number for how many bytes of each lexeme are matched; state 0 has none
    // matched. Every tokenizer byte that is not plain text is fed, so feed() is one table look-up
    // instead of a walk over the lexemes.
    static constexpr unsigned kMatchShift = 14;
    static constexpr std::uint16_t kStateMask = (1u << kMatchShift) - 1;
    void buildSteps();

    std::vector<std::string> m_openers;
    std::vector<std::string> m_closers;
    std::array<bool, 256> m_startsLexeme{}; // bytes (either case) that begin some lexeme
    // Bytes that occur in no lexeme share class 0: they break every partial match alike.
    std::array<std::uint8_t, 256> m_byteClass{};
    std::size_t m_byteClassCount = 1;
    // Per state and byte class: the next state, with the Match above kMatchShift.
    std::vector<std::uint16_t> m_steps = std::vector<std::uint16_t>(1, 0);
    std::size_t m_state = 0;
};
