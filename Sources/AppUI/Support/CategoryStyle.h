#pragma once

#include "AppModel/CategoryOrder.h"
#include "Base/CategoryTint.h"
#include "Base/GlyphAnimation.h"
#include "Base/Localization.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <string>
#include <unordered_map>

namespace ruvo {

// How a category looks, from the category table; where its section goes is the model's categoryOrder. The styles are
// built once per language at first use, so a localised title follows the language it was first asked in.
struct CategoryStyle {
    std::string title;
    std::string symbol; // a symbol name of the project's icon set
    CategoryTint tint;
    GlyphAnimation animation;

    bool operator==(const CategoryStyle&) const = default;

    // The category's own style (raw values compared exactly), else the fallback.
    static const CategoryStyle& of(const ProcessCategory& category, Language language);
    static const std::unordered_map<ProcessCategory, CategoryStyle>& styles(Language language);
    // Every category without a style of its own: "Outros".
    static const CategoryStyle& fallback(Language language);
};

} // namespace ruvo
