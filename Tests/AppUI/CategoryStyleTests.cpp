/*
 * Checks the fixed style (title, symbol, tint and glyph animation) of each known category in
 * Portuguese. Any other raw name resolves to one shared fallback object. English changes only the
 * interface titles, leaving proper names as they are.
 */
#include "AppUI/Support/CategoryStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvo {
namespace {

TEST(CategoryStyle, KnownCategoriesHaveTheirOwnStyles) {
    struct Case {
        std::string raw;
        CategoryStyle style;
    };
    const Case cases[] = {
        {"node", {"Node", "leaf.fill", CategoryTint::srgb(0.42, 0.80, 0.47), GlyphAnimation::still()}},
        {"docker", {"Docker", "shippingbox.fill", CategoryTint::srgb(0.35, 0.68, 0.95), GlyphAnimation::bob(1.5, 2.2)}},
        {"kubernetes", {"Kubernetes", "helm", CategoryTint::srgb(0.36, 0.78, 0.80), GlyphAnimation::pulse(0.5, 2.8)}},
        {"database",
         {"Bancos e serviços", "cylinder.fill", CategoryTint::srgb(0.96, 0.66, 0.32),
          GlyphAnimation::pulse(0.55, 2.4)}},
        {"server",
         {"Servidores", "dot.radiowaves.left.and.right", CategoryTint::srgb(0.55, 0.62, 0.98),
          GlyphAnimation::waves(1.8)}},
        {"claude", {"Claude", "sparkle", CategoryTint::srgb(0.93, 0.58, 0.47), GlyphAnimation::pulse(0.45, 1.6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // Whole style values are compared, so a change to any one of the four parts of an entry
        // fails here.
        EXPECT_EQ(CategoryStyle::of(ProcessCategory(c.raw), Language::portuguese), c.style);
    }
    // Exactly the six known categories are listed; the fallback is not among them.
    EXPECT_EQ(CategoryStyle::styles(Language::portuguese).size(), 6u);
    // Comparing addresses shows the Claude session category resolves to the very same stored entry
    // as the raw name "claude".
    EXPECT_EQ(&CategoryStyle::of(claudeSessionCategory, Language::portuguese),
              &CategoryStyle::of(ProcessCategory("claude"), Language::portuguese));
}

TEST(CategoryStyle, OtherCategoriesShareTheFallback) {
    const CategoryStyle expected{"Outros", "circle.hexagongrid.fill", CategoryTint::secondary(),
                                 GlyphAnimation::pulse(0.6, 2.4)};
    // Matching is exact and case-sensitive, so "Docker" and "NODE" fall back just like the empty
    // string and unknown names.
    for (std::string raw : {"Docker", "NODE", "", "homebrew", "queue"}) {
        SCOPED_TRACE(raw);
        const auto& style = CategoryStyle::of(ProcessCategory(raw), Language::portuguese);
        EXPECT_EQ(style, expected);
        // The fallback is returned by reference to one object, never as a fresh copy per lookup.
        EXPECT_EQ(&style, &CategoryStyle::fallback(Language::portuguese));
    }
}

TEST(CategoryStyle, EnglishLocalisesOnlyTheInterfaceTitles) {
    auto title = [](const char* raw) { return CategoryStyle::of(ProcessCategory(raw), Language::english).title; };
    // Product names are the same in both languages.
    EXPECT_EQ(title("node"), "Node");
    EXPECT_EQ(title("docker"), "Docker");
    EXPECT_EQ(title("kubernetes"), "Kubernetes");
    EXPECT_EQ(title("claude"), "Claude");
    EXPECT_EQ(title("database"), Localization::text("Bancos e serviços", Language::english));
    EXPECT_EQ(title("server"), Localization::text("Servidores", Language::english));
    EXPECT_EQ(title("other"), Localization::text("Outros", Language::english));
    // Guards against the localised titles silently equalling the Portuguese ones, which would make
    // the checks above vacuous.
    EXPECT_NE(title("server"), "Servidores");
}

} // namespace
} // namespace ruvo
