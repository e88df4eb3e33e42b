#pragma once

#include "Base/CategoryTint.h"
#include "Base/GlyphAnimation.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace ruvo {

// The one table of how each known category looks and where it goes, by raw value: the model orders its
// sections by it, the popover's styles and the widget's glyphs draw from it.
namespace CategoryTable {

struct Entry {
    std::string_view rawValue;
    // Portuguese; with `localizedTitle` also the key of the localisation tables, else shown as it stands.
    std::string_view title;
    bool localizedTitle = false;
    std::string_view symbol; // a symbol name of the project's icon set
    CategoryTint tint;
    GlyphAnimation animation;
    int64_t order = 0; // lower first
    // Items are made of it; the Claude sessions' category is not, and the widget draws it as any other.
    bool isItemCategory = true;
};

// Every entry, in order.
std::span<const Entry> entries();
// The entry of a raw value (compared exactly), else none.
const Entry* find(std::string_view rawValue);
// Every category without an entry of its own: "Outros", order 99.
const Entry& fallback();

} // namespace CategoryTable

} // namespace ruvo
