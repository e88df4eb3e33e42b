/*
 * Checks ProcessSignature: its id, sixteen lowercase hex digits derived from category, command
 * words and working directory; its equality; and its JSON form.
 */
#include "ProcessCore/Model/ProcessSignature.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ruvo {
namespace {

struct IdCase {
    ProcessSignature signature;
    std::string id;
};

TEST(ProcessSignature, IdsOfTheKnownExamples) {
    // The pinned ids change with any change to the hashed bytes, and the DetectedItem tests expect
    // the first of them too.
    const IdCase cases[] = {
        {{ProcessCategory::node, {"npm", "run", "dev"}, "/p"}, "24623bfd25bbd039"},
        {{ProcessCategory::node, {"npm", "run", "dev"}, std::nullopt}, "7d64ce0ec437a626"},
        {{ProcessCategory::server, {}, std::nullopt}, "34c8f7949fad9657"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.signature.id(), c.id);
}

// The id cannot tell an absent directory from an empty one, but equality can.
TEST(ProcessSignature, AbsentAndEmptyDirectoryShareAnIdButDiffer) {
    ProcessSignature absent{ProcessCategory::server, {"x"}, std::nullopt};
    ProcessSignature empty{ProcessCategory::server, {"x"}, std::string()};
    EXPECT_EQ(absent.id(), empty.id());
    EXPECT_NE(absent, empty);
}

TEST(ProcessSignature, IdIsAlwaysSixteenLowerHexDigits) {
    for (int i = 0; i < 2000; ++i) {
        // Each of 2000 distinct categories is checked for length and digit set.
        ProcessSignature s{ProcessCategory("c" + std::to_string(i)), {"w"}, std::nullopt};
        std::string id = s.id();
        ASSERT_EQ(id.size(), 16u);
        for (char c : id) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    }
}

TEST(ProcessSignature, WordsAreHashedVerbatim) {
    // A separator inside a word is not escaped: these two hash the same bytes.
    ProcessSignature joined{ProcessCategory::node,
                            {"a\x1f"
                             "b"},
                            "/p"};
    // Words are joined with the 0x1f byte without escaping, so "a\x1fb" and {"a","b"} collide.
    ProcessSignature split{ProcessCategory::node, {"a", "b"}, "/p"};
    EXPECT_EQ(joined.id(), split.id());
    // Words are hashed as their bytes, so an accented letter changes the id.
    ProcessSignature accented{ProcessCategory::node, {"café"}, std::nullopt};
    ProcessSignature plain{ProcessCategory::node, {"cafe"}, std::nullopt};
    EXPECT_NE(accented.id(), plain.id());
}

TEST(ProcessSignature, JsonLeavesOutAnAbsentDirectoryAndIgnoresUnknownKeys) {
    ProcessSignature s{ProcessCategory("anything"), {"a", "b"}, std::nullopt};
    nlohmann::json json = s;
    // An absent directory leaves out its key, unknown keys are ignored, and a missing category
    // throws.
    EXPECT_EQ(json, nlohmann::json::parse(R"({"category":"anything","command":["a","b"]})"));
    auto read = nlohmann::json::parse(R"({"category":"","command":[],"extra":1})").get<ProcessSignature>();
    EXPECT_EQ(read, (ProcessSignature{ProcessCategory(""), {}, std::nullopt}));
    EXPECT_THROW(nlohmann::json::parse(R"({"command":[]})").get<ProcessSignature>(), nlohmann::json::exception);
}

} // namespace
} // namespace ruvo
