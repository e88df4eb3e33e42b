/*
 * Checks that NameCollator sorts names as a file browser lists them, in both languages, and that
 * its sort keys order every pair the same way compare does. Digits compare by their value, letter
 * case alone never separates two names, and accents do.
 */
#include "Base/NameCollator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvo {
namespace {

TEST(NameCollator, OrdersNamesAsAFileBrowserLists) {
    for (Language language : {Language::portuguese, Language::english}) {
        NameCollator collator(language);
        std::vector<std::string> names = {"web 10",  "web 2", "Api",    "api",      "Ótimo",
                                          "otimo 1", "zeta",  "1 item", "10 items", "2 items"};
        // Names that differ only in case get equal keys, so stable_sort keeps "Api" ahead of "api"
        // in their input order. Digit runs are read as numbers, which puts "web 2" before "web 10"
        // and "2 items" before "10 items".
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return collator.sortKey(a) < collator.sortKey(b);
        });
        EXPECT_EQ(names, (std::vector<std::string>{"1 item", "2 items", "10 items", "Api", "api", "Ótimo", "otimo 1",
                                                   "web 2", "web 10", "zeta"}));
    }
}

TEST(NameCollator, KeysAgreeWithComparison) {
    NameCollator collator(Language::portuguese);
    const std::pair<std::string, std::string> pairs[] = {{"web 2", "web 10"}, {"Api", "api"}, {"ação", "acao"},
                                                         {"b", "Á"},          {"", "a"},      {"x\xff", "x"}};
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a + " / " + b);
        int compared = collator.compare(a, b);
        std::string keyA = collator.sortKey(a), keyB = collator.sortKey(b);
        // Reduces the key comparison to -1, 0 or 1 so it can be matched against the sign of
        // compare. The pairs include an empty name and a name ending in an ill-formed byte, so the
        // keys must stay consistent with compare there too.
        int byKey = keyA < keyB ? -1 : keyB < keyA ? 1 : 0;
        EXPECT_EQ(compared < 0 ? -1 : compared > 0 ? 1 : 0, byKey);
    }
    // Letter case alone does not tell names apart; accents do.
    EXPECT_EQ(collator.compare("Api", "api"), 0);
    EXPECT_NE(collator.compare("acao", "ação"), 0);
}

} // namespace
} // namespace ruvo
