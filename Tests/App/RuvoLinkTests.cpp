/*
 * Checks RuvoLink::parse against a table of inputs. Each LinkCase pairs a text with the link it
 * must yield, or nullopt when it must be refused, and the single parameterised test compares only
 * the host and the path components.
 */
#include "App/RuvoLink.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ruvo {
namespace {

struct LinkCase {
    const char* text;
    std::optional<RuvoLink> expected;
};

// gtest calls this to name a failing case, so a failure shows only the quoted input text rather
// than the struct's raw bytes.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class RuvoLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(RuvoLinkTest, Parses) {
    const auto& c = GetParam();
    auto link = RuvoLink::parse(c.text);
    // Asserted first so that the test stops before it reads c.expected when parse and the table
    // disagree on whether the input is a link.
    ASSERT_EQ(link.has_value(), c.expected.has_value());
    if (link) {
        EXPECT_EQ(link->host, c.expected->host);
        EXPECT_EQ(link->pathComponents, c.expected->pathComponents);
    }
}

using Components = std::vector<std::string>;

// As the table shows, the components start with "/" whenever a slash follows the host, percent
// escapes are decoded to their bytes, and the scheme matches in any case. "ruvo:open", with no
// slashes, gives an empty host and "open" as its only component.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuvoLinkTest,
    ::testing::Values(LinkCase{"ruvo://open", RuvoLink{"open", {}}},
                      LinkCase{"ruvo://session/abc", RuvoLink{"session", Components{"/", "abc"}}},
                      LinkCase{"ruvo://session/", RuvoLink{"session", Components{"/"}}},
                      LinkCase{"ruvo://session", RuvoLink{"session", {}}},
                      LinkCase{"ruvo://session/my%20key", RuvoLink{"session", Components{"/", "my key"}}},
                      LinkCase{"ruvo://session/pid-42/extra", RuvoLink{"session", Components{"/", "pid-42", "extra"}}},
                      LinkCase{"ruvo://session/%C3%A7", RuvoLink{"session", Components{"/", "\xC3\xA7"}}},
                      LinkCase{"RUVO://debug/anything", RuvoLink{"debug", Components{"/", "anything"}}},
                      LinkCase{"ruvo:open", RuvoLink{"", Components{"open"}}},
                      // Not links of ours, or not well-formed: refused.
                      LinkCase{"", std::nullopt}, LinkCase{"open", std::nullopt}, LinkCase{"--help", std::nullopt},
                      LinkCase{"https://example.com/", std::nullopt}, LinkCase{"ruvo://ses sion/x", std::nullopt},
                      LinkCase{"ruvo://session/a b", std::nullopt}, LinkCase{"ruvo://session/%zz", std::nullopt},
                      LinkCase{"ruvo://open\n", std::nullopt}, LinkCase{"ruvo://open/\xFF", std::nullopt}));

} // namespace
} // namespace ruvo
