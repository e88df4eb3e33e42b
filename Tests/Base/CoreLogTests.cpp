#include "Base/CoreLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvo {
namespace {

TEST(CoreLog, LinesGoToTheSinkOrElseToStandardError) {
    std::vector<std::string> lines;
    CoreLog::setSink([&](std::string_view line) { lines.emplace_back(line); });
    CoreLog::warning("one");
    CoreLog::warning("two");
    CoreLog::setSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));

    ::testing::internal::CaptureStderr();
    CoreLog::warning("three");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "three\n");
    EXPECT_EQ(lines.size(), 2u);
}

TEST(CoreLog, QuotedTextCannotForgeALine) {
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/a b.plist", "\"/opt/a b.plist\""},
        {"a\nforged line", "\"a\\x0aforged line\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {std::string("nul\0tab\tdel\x7f", 12), "\"nul\\x00tab\\x09del\\x7f\""},
        {"bad \xff utf-8 é", "\"bad \xef\xbf\xbd utf-8 é\""},
        {"", "\"\""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CoreLog::quoted(text), expected) << text;
}

} // namespace
} // namespace ruvo
