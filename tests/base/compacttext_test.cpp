/*
 * Tests CompactText, which holds short texts inside the object and longer ones elsewhere. It
 * checks exact bytes with an inner NUL, a closing NUL, deep copies, emptying on move, and
 * assigning a view of its own bytes.
 */
#include "base/compacttext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(CompactText, HoldsAnyTextExactlyAndCopiesDeeply)
{
    const std::string withNul("a\0b", 3);
    // Empty, held in the object (up to six bytes), just too long for that, and long.
    for (const std::string& text : {std::string(), std::string("0"), withNul, std::string("Folder"),
                                    std::string("Folders"), std::string(100000, 'x')}) {
        SCOPED_TRACE(text.size());
        CompactText held = text;
        EXPECT_EQ(held, text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        EXPECT_EQ(held.c_str()[held.size()], '\0');

        CompactText copy = held;
        CompactText moved = std::move(held);
        EXPECT_TRUE(held.empty()) << "a text moved from is left empty";
        EXPECT_EQ(copy, moved);
        if (!text.empty()) {
            EXPECT_NE(copy.data(), moved.data());
        }
        copy = "other";
        EXPECT_EQ(moved, text);
    }
}

TEST(CompactText, TakesAPartOfItself)
{
    CompactText text = "HTTP/1.1 200 OK";
    // Each assignment is from a view into the text's own bytes, going from 15 bytes to 8, then 6,
    // then 2. Assignment must therefore read its source before freeing or overwriting it.
    text = text.view().substr(7);
    EXPECT_EQ(text, "1 200 OK");
    text = text.view().substr(2);
    EXPECT_EQ(text, "200 OK");
    text = text.view().substr(4);
    EXPECT_EQ(text, "OK");
    const CompactText& same = text;
    text = same;
    EXPECT_EQ(text, "OK");
    text = std::string_view();
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(std::string(text), "");
}
