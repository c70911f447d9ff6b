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
    void restart();

    // Feeds one byte (already lower-cased). A closing lexeme wins over an opening one completed
    // by the same byte. Openers and closers are matched all the time, inside and outside skipped
    // regions, so any closer ends any skipped region.
    Match feed(unsigned char lowerByte)
    {
        bool opened = false;
        bool closed = false;
        bool idle = true;
        for (std::size_t i = 0; i < m_openers.size(); ++i) {
            opened |= advance(m_openers[i], lowerByte);
            closed |= advance(m_closers[i], lowerByte);
            idle = idle && m_openers[i].matched == 0 && m_closers[i].matched == 0;
        }
        m_idle = idle;
        if (closed)
            return Match::Closing;
        if (opened)
            return Match::Opening;
        return Match::None;
    }

    // True when feeding `byte` (as written) would answer Match::None and change nothing, which
    // lets the tokenizer copy ordinary bytes in bulk.
    bool ignores(unsigned char byte) const { return m_idle && !m_startsLexeme[byte]; }
    // True when `byte` (in either case) is the first byte of some lexeme.
    bool startsLexeme(unsigned char byte) const { return m_startsLexeme[byte]; }

private:
    struct Lexeme {
        std::string text;
        std::size_t matched = 0; // bytes of `text` matched so far
    };
    // A mismatch restarts the lexeme without trying the current byte against its first
    // character again; "<<!--" is therefore not a comment opener. A completed lexeme answers for
    // exactly one byte.
    static bool advance(Lexeme& lexeme, unsigned char c)
    {
        const std::string& text = lexeme.text;
        if (lexeme.matched >= text.size() || static_cast<unsigned char>(text[lexeme.matched]) != c) {
            lexeme.matched = 0;
            return false;
        }
        ++lexeme.matched;
        return lexeme.matched == text.size();
    }

    std::vector<Lexeme> m_openers;
    std::vector<Lexeme> m_closers;
    std::array<bool, 256> m_startsLexeme{}; // bytes (either case) that begin some lexeme
    bool m_idle = true;                     // nothing partially matched
};
