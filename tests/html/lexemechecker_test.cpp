#include "html/lexemechecker.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
