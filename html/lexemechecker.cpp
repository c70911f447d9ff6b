#include "html/lexemechecker.h"

#include <utility>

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
    m_openers.push_back({std::move(opening), 0});
    m_closers.push_back({std::move(closing), 0});
}

void LexemeChecker::restart()
{
    for (Lexeme& lexeme : m_openers)
        lexeme.matched = 0;
    for (Lexeme& lexeme : m_closers)
        lexeme.matched = 0;
    m_idle = true;
}
