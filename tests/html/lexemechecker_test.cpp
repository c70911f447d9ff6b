#include "html/lexemechecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

LexemeChecker tokenizerLexemes()
{
    LexemeChecker checker;
    checker.addPair("<!--", "-->");
    checker.addPair("<script", "</script>");
    return checker;
}

// One letter per byte fed: '.' completed nothing, 'o' an opening lexeme, 'c' a closing one.
std::string answers(LexemeChecker& checker, std::string_view input)
{
    std::string out;
    for (const char ch : input) {
        switch (checker.feed(static_cast<unsigned char>(ch))) {
        case LexemeChecker::Match::None: out += '.'; break;
        case LexemeChecker::Match::Opening: out += 'o'; break;
        case LexemeChecker::Match::Closing: out += 'c'; break;
        }
    }
    return out;
}

TEST(LexemeChecker, AnswersPerByte)
{
    const struct {
        const char* input;
        const char* answers;
    } cases[] = {
        {"<!--", "...o"},
        {"<!-- -->", "...o...c"},
        {"<script>", "......o."},
        {"</script>", "........c"},
        {"-->>", "..c."}, // a completed lexeme answers for one byte only
        // A mismatch restarts the lexeme without trying the byte as its start again.
        {"<<!--", "....."},
        {"--->", "...."},
        {"<!---->", "...o..."},
        {"x-->", "...c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        LexemeChecker checker = tokenizerLexemes();
        EXPECT_EQ(answers(checker, c.input), c.answers);
    }
}

// The tokenizer skips bytes the checker ignores without feeding them, so `ignores` must be
// false for every byte that could change its state.
TEST(LexemeChecker, IgnoresOnlyBytesThatChangeNothing)
{
    LexemeChecker checker = tokenizerLexemes();
    EXPECT_TRUE(checker.ignores('a'));
    EXPECT_FALSE(checker.ignores('<'));
    EXPECT_FALSE(checker.ignores('-'));
    EXPECT_TRUE(checker.startsLexeme('<'));
    EXPECT_FALSE(checker.startsLexeme('s'));

    EXPECT_EQ(answers(checker, "<"), ".");
    EXPECT_FALSE(checker.ignores('a')); // "<" is under way: 'a' breaks it
    EXPECT_EQ(answers(checker, "a"), ".");
    EXPECT_TRUE(checker.ignores('a'));

    LexemeChecker letters;
    letters.addPair("ab", "cd");
    EXPECT_TRUE(letters.startsLexeme('a'));
    EXPECT_TRUE(letters.startsLexeme('A')); // the tokenizer lower-cases bytes before feeding them
    EXPECT_TRUE(letters.startsLexeme('C'));
    EXPECT_FALSE(letters.ignores('C'));
}

// The checker answers from a table built in advance; this model walks every lexeme per byte.
class LexemeWalk {
public:
    void addPair(std::string opening, std::string closing)
    {
        m_lexemes.push_back({std::move(opening), 0, false});
        m_lexemes.push_back({std::move(closing), 0, true});
    }
    LexemeChecker::Match feed(unsigned char c)
    {
        bool opened = false;
        bool closed = false;
        for (Lexeme& lexeme : m_lexemes) {
            bool completed = false;
            if (lexeme.matched < lexeme.text.size() && static_cast<unsigned char>(lexeme.text[lexeme.matched]) == c)
                completed = ++lexeme.matched == lexeme.text.size();
            else
                lexeme.matched = 0; // the byte is not tried as the lexeme's first again
            (lexeme.closing ? closed : opened) |= completed;
        }
        return closed ? LexemeChecker::Match::Closing
                      : (opened ? LexemeChecker::Match::Opening : LexemeChecker::Match::None);
    }
    bool idle() const
    {
        return std::all_of(m_lexemes.begin(), m_lexemes.end(), [](const Lexeme& l) { return l.matched == 0; });
    }

private:
    struct Lexeme {
        std::string text;
        std::size_t matched;
        bool closing;
    };
    std::vector<Lexeme> m_lexemes;
};

TEST(LexemeChecker, AnswersLikeWalkingEveryLexeme)
{
    const std::vector<std::pair<std::string, std::string>> sets[] = {
        {{"<!--", "-->"}, {"<script", "</script>"}},
        {{"ab", "b"}, {"aab", "ba"}, {"a", "bab"}}, // overlapping, one lexeme inside another
    };
    std::mt19937 random(7);
    for (const auto& set : sets) {
        std::string alphabet = "x";
        for (const auto& [opening, closing] : set)
            alphabet += opening + closing;
        for (int round = 0; round < 500; ++round) {
            LexemeChecker checker;
            LexemeWalk walk;
            for (const auto& [opening, closing] : set) {
                checker.addPair(opening, closing);
                walk.addPair(opening, closing);
            }
            std::string input(random() % 40, ' ');
            for (char& ch : input)
                ch = alphabet[random() % alphabet.size()];
            SCOPED_TRACE(input);
            for (const char ch : input) {
                const auto byte = static_cast<unsigned char>(ch);
                ASSERT_EQ(checker.feed(byte), walk.feed(byte));
                ASSERT_EQ(checker.ignores('x'), walk.idle());
            }
        }
    }
}

TEST(LexemeChecker, RestartForgetsPartialMatches)
{
    LexemeChecker checker = tokenizerLexemes();
    EXPECT_EQ(answers(checker, "<!-"), "...");
    checker.restart();
    EXPECT_TRUE(checker.ignores('a'));
    EXPECT_EQ(answers(checker, "-"), ".");
    EXPECT_EQ(answers(checker, "<!--"), "...o");
}

} // namespace
