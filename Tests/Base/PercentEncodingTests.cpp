/*
 * Checks PercentEncoding::encoded. ASCII letters, digits and bytes in the kept set pass through
 * unchanged, and every other byte becomes % followed by two uppercase hex digits.
 */
#include "Base/PercentEncoding.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(PercentEncoding, KeepsLettersDigitsAndTheAllowedPunctuationOnly) {
    struct Case {
        std::string text;
        std::string_view kept;
        std::string encoded;
    };
    // Only the kept set decides punctuation. With pathPunctuation, "/" stays but "?" becomes %3F.
    // A lone "." outside the set turns ".." into "%2E%2E". The NUL case needs an explicit length
    // of 3, or the string would end at "a".
    const Case cases[] = {
        {"", PercentEncoding::unreservedPunctuation, ""},
        {"AZaz09-._~", PercentEncoding::unreservedPunctuation, "AZaz09-._~"},
        {"a b/c?d", PercentEncoding::unreservedPunctuation, "a%20b%2Fc%3Fd"},
        {"a b/c?d", PercentEncoding::pathPunctuation, "a%20b/c%3Fd"},
        {"..", "-_~", "%2E%2E"},
        {"caf\xC3\xA9", "", "caf%C3%A9"},
        {"%", PercentEncoding::pathPunctuation, "%25"},
        {std::string("a\0b", 3), "", "a%00b"},
        {"{\"x\":1}", "!$&'()*+-./;=?@_~", "%7B%22x%22%3A1%7D"},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentEncoding::encoded(c.text, c.kept), c.encoded) << c.text;
}

TEST(PercentEncoding, NeverKeepsAByteOutsideAscii) {
    // An allowed set given as UTF-8 text must not let the bytes of a character through.
    EXPECT_EQ(PercentEncoding::encoded("\xC3\xA9", "\xC3\xA9"), "%C3%A9");
}

} // namespace
} // namespace ruvo
