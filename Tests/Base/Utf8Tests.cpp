/*
 * Tests Utf8::repaired, which replaces each maximal ill-formed subpart of a byte string with one
 * U+FFFD, and Utf8::isValid. Hand-picked cases pin down the rule. ICU's U8_NEXT decoder gives a
 * second answer to compare against, on every two-byte string and on random seven-byte strings.
 */
#include "Base/Utf8.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <random>
#include <string>

namespace ruvo {
namespace {

// The three UTF-8 bytes of U+FFFD, the replacement character.
const std::string R = "\xEF\xBF\xBD";

TEST(Utf8, RepairsEachMaximalIllFormedSubpartOnce) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string repaired;
    };
    // A sequence that begins well but is cut short, such as E2 82 before "z", is one subpart and
    // gets one R. A byte that cannot continue what came before ends the subpart there. So in the
    // overlong E0 80 80, the surrogate ED A0 80 and F4 90 80 80 past U+10FFFF, each byte gets an R
    // of its own.
    const Case cases[] = {
        {"empty", "", ""},
        {"ascii", "npm run dev", "npm run dev"},
        {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a replacement character already there", R, R},
        {"stray continuation",
         "a\x80"
         "b",
         "a" + R + "b"},
        {"two stray continuations", "\x80\xBF", R + R},
        {"truncated three-byte sequence", "a\xE2\x82", "a" + R},
        {"truncated four-byte, then ascii",
         "\xF0\x9F\x98"
         "x",
         R + "x"},
        {"overlong two-byte lead", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\x80", R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"never a lead", "\xF5\xFF", R + R},
        {"broken by a lead", "\xE2\xC3\xA9", R + "\xC3\xA9"},
        {"highest point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"accented", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"never a byte of UTF-8",
         "a\xFF"
         "b",
         "a" + R + "b"},
        {"lead then ascii", "\xC3\x28", R + "("},
        {"cut short before a letter", "\xE2\x82z", R + "z"},
        {"continuation first", "\x80x", R + "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8::repaired(c.bytes), c.repaired) << c.name;
        // A string is valid exactly when repairing it changes nothing, and repair output must
        // itself be valid.
        EXPECT_EQ(Utf8::isValid(c.bytes), c.bytes == c.repaired) << c.name;
        EXPECT_TRUE(Utf8::isValid(Utf8::repaired(c.bytes))) << c.name;
    }
}

// ICU's decoder follows the same rule: one U+FFFD per maximal subpart.
std::string repairedByIcu(const std::string& bytes) {
    std::string out;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    auto length = static_cast<int32_t>(bytes.size());
    int32_t offset = 0;
    while (offset < length) {
        int32_t start = offset;
        UChar32 c = 0;
        // U8_NEXT moves offset past one code point or one ill-formed subpart, and sets c negative
        // when the bytes were ill-formed.
        U8_NEXT(data, offset, length, c);
        // Well-formed bytes are copied unchanged, from where this step started to the new offset.
        if (c < 0)
            out += R;
        else
            out.append(bytes, static_cast<size_t>(start), static_cast<size_t>(offset - start));
    }
    return out;
}

TEST(Utf8, AgreesWithIcuOnEveryTwoBytePairAndOnRandomBytes) {
    // All 65536 two-byte strings cover each lead byte followed by each possible second byte,
    // including cut-off sequences at the end.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            ASSERT_EQ(Utf8::repaired(bytes), repairedByIcu(bytes)) << a << " " << b;
        }
    }
    std::mt19937 random(12);
    // The fixed seed makes runs repeatable. Bytes from 0x70 to 0xFF are mostly above ASCII, so
    // lead bytes, continuation bytes and stray bytes mix often.
    std::uniform_int_distribution<int> byte(0x70, 0xFF);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        for (int i = 0; i < 7; ++i) bytes.push_back(static_cast<char>(byte(random)));
        ASSERT_EQ(Utf8::repaired(bytes), repairedByIcu(bytes));
        ASSERT_EQ(Utf8::isValid(bytes), repairedByIcu(bytes) == bytes);
    }
}

} // namespace
} // namespace ruvo
