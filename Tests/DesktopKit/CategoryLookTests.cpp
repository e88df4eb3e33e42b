/*
 * Checks that the widget's glyph functions describe a category just as the popover's CategoryStyle
 * does. They must give the same symbol, the same tint once resolved against the widget palette,
 * and the same rank as categoryOrder.
 */
#include "AppModel/CategoryOrder.h"
#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/Look.h"
#include "Widget/WidgetGlyph.h"
#include "Widget/WidgetLook.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(CategoryLook, PopoverAndWidgetShowACategoryAlike) {
    const QPalette& palette = WidgetLook::palette();
    // A capitalised name, an unknown one and an empty one are included, so the agreement must hold
    // outside the known names too.
    for (const char* raw : {"node", "docker", "kubernetes", "database", "server", "Node", "other", ""}) {
        SCOPED_TRACE(raw);
        const CategoryStyle& style = CategoryStyle::of(ProcessCategory(raw), Language::portuguese);
        EXPECT_EQ(WidgetGlyph::symbol(raw), style.symbol);
        EXPECT_EQ(WidgetGlyph::tint(raw), Look::tint(style.tint, palette));
        EXPECT_EQ(WidgetGlyph::rank(raw), categoryOrder(ProcessCategory(raw)));
    }
    // No item is made of the Claude sessions' category: the widget draws it as any other category.
    const CategoryStyle& fallback = CategoryStyle::fallback(Language::portuguese);
    // For "claude" the widget falls back to the fallback style and the rank of "other". The
    // popover's Claude session category, in contrast, has the sparkle symbol and sorts ahead of
    // "other".
    EXPECT_EQ(WidgetGlyph::symbol("claude"), fallback.symbol);
    EXPECT_EQ(WidgetGlyph::tint("claude"), Look::tint(fallback.tint, palette));
    EXPECT_EQ(WidgetGlyph::rank("claude"), categoryOrder(ProcessCategory("other")));
    EXPECT_EQ(CategoryStyle::of(claudeSessionCategory, Language::portuguese).symbol, "sparkle");
    EXPECT_LT(categoryOrder(claudeSessionCategory), categoryOrder(ProcessCategory("other")));
}

} // namespace
} // namespace ruvo
