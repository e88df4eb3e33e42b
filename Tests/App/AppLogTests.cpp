#include "App/AppLog.h"

#include <gtest/gtest.h>

#include <string>

namespace ruvo {
namespace {

TEST(AppLog, OutsideTextIsCutToItsFirstCharacters) {
    const std::string ellipsis = "\u2026";
    struct Case {
        std::string text;
        qsizetype limit;
        std::string shown;
    };
    const Case cases[] = {
        {"", 3, ""},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc" + ellipsis},
        {"abc", 0, ellipsis},
        // Characters, not bytes: three of two, three and four bytes, a fourth cut away.
        {"\u00e7\u20ac\U0001F600\u00e7", 3, "\u00e7\u20ac\U0001F600" + ellipsis},
        {"\u00e7\u20ac\U0001F600", 3, "\u00e7\u20ac\U0001F600"},
        // Each ill-formed byte shows as one U+FFFD.
        {"a\xff\xfe", 2, "a\uFFFD" + ellipsis},
        {std::string(16 * 1024 * 1024, 'x'), 80, std::string(80, 'x') + ellipsis},
    };
    for (const Case& c : cases) EXPECT_EQ(loggedText(c.text, c.limit).toStdString(), c.shown) << c.text.substr(0, 20);
    EXPECT_EQ(loggedText(std::string(81, 'x')).toStdString(), std::string(80, 'x') + ellipsis);
    EXPECT_EQ(loggedText(std::string(80, 'x')).toStdString(), std::string(80, 'x'));
}

} // namespace
} // namespace ruvo
