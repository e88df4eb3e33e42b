/*
 * Tests the line helpers over string views: splitting text into non-empty lines at ASCII and
 * Unicode line breaks, taking one line while advancing past its break, and two trims that differ
 * in which spaces they remove.
 */
#include "Base/LineText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo {
namespace {

using Lines = std::vector<std::string_view>;

TEST(LineText, NonEmptyLinesSplitAtEveryLineBreak) {
    // The breaks are \n, \r, \r\n, \v, \f and the UTF-8 NEL, LS and PS. Empty pieces are dropped,
    // and a byte sequence that only begins like a break stays as text.
    const std::pair<std::string, Lines> cases[] = {
        {"", {}},
        {"\n\n", {}},
        {"a", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\vc\fd", {"a", "b", "c", "d"}},
        {"a\n\n \nb", {"a", " ", "b"}}, // a blank line is not an empty one
        {"a\xC2\x85"
         "b",
         {"a", "b"}}, // NEL
        {"a\xE2\x80\xA8"
         "b\xE2\x80\xA9"
         "c",
         {"a", "b", "c"}}, // LS, PS
        {"a\xE2\x80\xA7"
         "b",
         {"a\xE2\x80\xA7"
          "b"}},              // a neighbour of LS is no break
        {"a\xC2", {"a\xC2"}}, // a cut NEL lead stays text
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(nonEmptyLines(text), lines) << text;
}

TEST(LineText, TakingALineLeavesWhatFollowsItsBreak) {
    struct Case {
        std::string text;
        std::string_view line;
        std::string_view rest;
    };
    const Case cases[] = {
        {"", "", ""},
        {"\n\r\n", "", ""},
        {"a", "a", ""},
        {"\n\na\r\nb\n", "a", "b\n"},
        {"a\xE2\x80\xA8\n"
         "b",
         "a", "\nb"},
    };
    for (const auto& c : cases) {
        std::string_view text = c.text;
        // takeNonEmptyLine skips leading breaks, returns the line and leaves text just past the
        // single break that ends it. A \r\n counts as one break, so "b\n" remains; after an LS,
        // the following \n stays.
        EXPECT_EQ(takeNonEmptyLine(text), c.line) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(LineText, Trimming) {
    struct Case {
        std::string text;
        std::string_view blanks;        // trimmingBlanks
        std::string_view spacesAndTabs; // trimmingSpacesAndTabs
    };
    const Case cases[] = {
        {"", "", ""},
        {" \t a b \t ", "a b", "a b"},
        {"\xC2\xA0"
         "a\xE3\x80\x80",
         "a",
         "\xC2\xA0"
         "a\xE3\x80\x80"},           // Unicode spaces: only blanks
        {"\na\n", "\na\n", "\na\n"}, // line breaks stay
        {" \t ", "", ""},
    };
    for (const auto& c : cases) {
        // trimmingBlanks also removes Unicode spaces, while trimmingSpacesAndTabs removes only ' '
        // and '\t'; neither removes line breaks.
        EXPECT_EQ(trimmingBlanks(c.text), c.blanks) << c.text;
        EXPECT_EQ(trimmingSpacesAndTabs(c.text), c.spacesAndTabs) << c.text;
    }
}

} // namespace
} // namespace ruvo
