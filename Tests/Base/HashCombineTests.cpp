/*
 * Checks hashValues: equal arguments hash equally, order changes the result, and each extra value
 * changes it even when that value is zero. It also matches folding each std::hash into a seed of 0
 * with hashCombine, in argument order.
 */
#include "Base/HashCombine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ruvo {
namespace {

TEST(HashCombine, EqualValuesHashEquallyAndOrderMatters) {
    EXPECT_EQ(hashValues(std::string("a"), 1, std::optional<int>()),
              hashValues(std::string("a"), 1, std::optional<int>()));
    EXPECT_NE(hashValues(std::string("a"), std::string("b")), hashValues(std::string("b"), std::string("a")));
    EXPECT_NE(hashValues(1, 2), hashValues(2, 1));
    // Zero values must still move the seed, so (0, 0) and (0) differ.
    EXPECT_NE(hashValues(0, 0), hashValues(0));
    size_t seed = 0;
    hashCombine(seed, std::hash<int>{}(1));
    hashCombine(seed, std::hash<int>{}(2));
    EXPECT_EQ(seed, hashValues(1, 2));
}

} // namespace
} // namespace ruvo
