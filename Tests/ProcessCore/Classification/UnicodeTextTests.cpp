/*
 * Checks that UnicodeText::characters splits text into multi-byte characters and multi-code-point
 * clusters rather than bytes, including a lone undecodable byte kept as its own piece. It also
 * checks that characterCount agrees with that split, and that the letter, whitespace and
 * lowercasing queries take a whole character or text as a string.
 */
#include "ProcessCore/Classification/UnicodeText.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(UnicodeText, Characters) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"ab", {"a", "b"}},
        {"a\r\nb", {"a", "\r\n", "b"}},
        {"e\xCC\x81x", {"e\xCC\x81", "x"}},
        {"\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7!", {"\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7", "!"}}, // a flag is one character
        {"a\xFF"
         "b",
         {"a", "\xFF", "b"}},
    };
    // Each case is checked twice: the iterated pieces must match exactly, and characterCount must
    // equal their number, so the two functions cannot disagree on where a character ends.
    for (const auto& [text, expected] : cases) {
        std::vector<std::string> got;
        for (auto c : UnicodeText::characters(text)) got.emplace_back(c);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(UnicodeText::characterCount(text), expected.size());
    }
}

TEST(UnicodeText, ClassesAndCase) {
    EXPECT_TRUE(UnicodeText::isLetter("\xC3\xA9"));
    EXPECT_TRUE(UnicodeText::isLetter("e\xCC\x81"));
    EXPECT_FALSE(UnicodeText::isLetter("1"));
    EXPECT_FALSE(UnicodeText::isLetter(""));
    EXPECT_TRUE(UnicodeText::isWhitespace("\xE3\x80\x80")); // ideographic space
    EXPECT_TRUE(UnicodeText::isWhitespace("\r\n"));
    EXPECT_TRUE(UnicodeText::isWhitespace("\xC2\xA0"));
    EXPECT_FALSE(UnicodeText::isWhitespace("x"));
    EXPECT_EQ(UnicodeText::lowercased("PyThOn"), "python");
    EXPECT_EQ(UnicodeText::lowercased("\xC3\x89TAT"), "\xC3\xA9tat");
}

} // namespace
} // namespace ruvo
