#include "html/lexemechecker.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace {

// A mismatch restarts the lexeme without trying the current byte against its first character
// again; "<<!--" is therefore not a comment opener. A completed lexeme answers for exactly one
// byte.
bool advance(const std::string& text, std::size_t& matched, unsigned char c)
{
    if (matched >= text.size() || static_cast<unsigned char>(text[matched]) != c) {
        matched = 0;
        return false;
    }
    ++matched;
    return matched == text.size();
}

} // namespace

void LexemeChecker::addPair(std::string opening, std::string closing)
{
    for (const std::string* lexeme : {&opening, &closing}) {
        if (lexeme->empty())
            continue;
        const auto first = static_cast<unsigned char>((*lexeme)[0]);
        m_startsLexeme[first] = true;
        if (first >= 'a' && first <= 'z')
            m_startsLexeme[first - 'a' + 'A'] = true;
    }
    m_openers.push_back(std::move(opening));
    m_closers.push_back(std::move(closing));
    buildSteps();
}

// Walks every state the lexemes can reach from state 0, byte class by byte class.
void LexemeChecker::buildSteps()
{
    std::array<bool, 256> inLexeme{};
    for (const auto* lexemes : {&m_openers, &m_closers}) {
        for (const std::string& text : *lexemes) {
            for (const char ch : text)
                inLexeme[static_cast<unsigned char>(ch)] = true;
        }
    }
    // A byte of each class: class 0 first, then every byte that occurs in a lexeme.
    std::vector<unsigned char> representative(1, 0);
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (!inLexeme[byte]) {
            representative[0] = static_cast<unsigned char>(byte);
            break;
        }
    }
    m_byteClass.fill(0);
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (inLexeme[byte]) {
            if (representative.size() > 255)
                throw std::length_error("LexemeChecker: too many distinct bytes in lexemes");
            m_byteClass[byte] = static_cast<std::uint8_t>(representative.size());
            representative.push_back(static_cast<unsigned char>(byte));
        }
    }
    m_byteClassCount = representative.size();

    const std::size_t pairs = m_openers.size();
    using Counts = std::vector<std::size_t>; // openers' matched bytes, then closers'
    std::vector<Counts> states{Counts(2 * pairs, 0)};
    std::map<Counts, std::size_t> numbers{{states[0], 0}};
    m_steps.clear();
    for (std::size_t state = 0; state < states.size(); ++state) {
        for (const unsigned char byte : representative) {
            Counts next = states[state];
            bool opened = false;
            bool closed = false;
            for (std::size_t i = 0; i < pairs; ++i) {
                opened |= advance(m_openers[i], next[i], byte);
                closed |= advance(m_closers[i], next[pairs + i], byte);
            }
            const auto [it, added] = numbers.emplace(next, states.size());
            if (added)
                states.push_back(next);
            if (it->second > kStateMask)
                throw std::length_error("LexemeChecker: too many lexemes");
            const Match match = closed ? Match::Closing : opened ? Match::Opening : Match::None;
            m_steps.push_back(static_cast<std::uint16_t>(it->second | (static_cast<unsigned>(match) << kMatchShift)));
        }
    }
    m_state = 0;
}
