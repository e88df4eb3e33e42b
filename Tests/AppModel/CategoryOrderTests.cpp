/*
 * Checks that categoryOrder ranks item categories first, then claude, then unknown names, by
 * stable-sorting raw category names on that rank.
 */
#include "AppModel/CategoryOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvo {
namespace {

TEST(CategoryOrder, PutsItemCategoriesThenClaudeThenTheRest) {
    std::vector<std::string> raws = {"zeta", "claude", "server", "database", "alpha", "kubernetes", "docker", "node"};
    std::stable_sort(raws.begin(), raws.end(), [](const std::string& a, const std::string& b) {
        return categoryOrder(ProcessCategory(a)) < categoryOrder(ProcessCategory(b));
    });
    // The item categories come out in a fixed order, not the order given. The unknown names keep
    // their input order, zeta before alpha, rather than being sorted by name.
    EXPECT_EQ(raws, (std::vector<std::string>{"node", "docker", "kubernetes", "database", "server", "claude", "zeta",
                                              "alpha"}));
}

} // namespace
} // namespace ruvo
