#include "ProcessCore/Classification/CharacterCursor.h"
#include "ProcessCore/Classification/UnicodeText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ruvo {
namespace {

std::vector<std::string_view> walked(std::string_view text) {
    std::vector<std::string_view> characters;
    CharacterCursor cursor(text);
    for (std::string_view c = cursor.next(); !c.empty(); c = cursor.next()) characters.push_back(c);
    return characters;
}

void expectSameAsCharacters(std::string_view text) {
    const std::vector<std::string_view> expected = UnicodeText::characters(text);
    EXPECT_EQ(walked(text), expected) << text;
    CharacterCursor cursor(text);
    EXPECT_EQ(cursor.last(), expected.empty() ? std::string_view() : expected.back()) << text;
    // The last character does not move the cursor.
    EXPECT_EQ(cursor.next(), expected.empty() ? std::string_view() : expected.front()) << text;
}

// Pieces whose neighbours decide where a character ends: marks after ASCII, a prepended sign before
// it, line ends, flags, joined emoji, Hangul syllables, a spacing mark, broken UTF-8.
const std::string pieces[] = {
    "a",
    "#",
    ":",
    "\"",
    "'",
    " ",
    "-",
    "\r",
    "\n",
    "\r\n",
    "\t",
    std::string(1, '\0'),
    "\xCC\x81",                     // combining acute accent
    "\xD8\x80",                     // Arabic number sign (prepended)
    "\xF0\x9F\x87\xA7",             // regional indicator
    "\xF0\x9F\x91\xA8\xE2\x80\x8D", // man, zero width joiner
    "\xE1\x84\x80\xE1\x85\xA1",     // Hangul L V
    "\xE0\xA4\x95\xE0\xA4\xBF",     // Devanagari ka with a spacing vowel sign
    "\xC3\xA9",
    "\xE2\x80\xA8",
    "\xFF",
    "\xC3",
    "\xE2\x80",
    "\x80",
};

TEST(CharacterCursor, GivesTheCharactersOfUnicodeText) {
    const std::string cases[] = {
        "",
        "ab",
        "a\r\nb",
        "e\xCC\x81x",
        "a\xCC\x81",
        "\xD8\x80"
        "a:b",
        "#\xCC\x81 #",
        "\r\xCC\x81",
        "\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7\xF0\x9F\x87\xA7!",
        "a\xFF"
        "b",
        "\xC3",
        "\"x\xCC\x81\"",
    };
    for (const auto& text : cases) expectSameAsCharacters(text);
}

TEST(CharacterCursor, AgreesWithUnicodeTextOnMixedText) {
    std::mt19937 random(28);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const size_t count = random() % 60;
        for (size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        expectSameAsCharacters(text);
    }
}

} // namespace
} // namespace ruvo
