#include "AppUI/Support/CategoryStyle.h"

namespace ruvo {
namespace {

std::unordered_map<ProcessCategory, CategoryStyle> buildStyles(Language language) {
    auto localized = [language](const char* key) { return Localization::text(key, language); };
    std::unordered_map<ProcessCategory, CategoryStyle> table;
    table.emplace(ProcessCategory::node,
                  CategoryStyle{"Node", "leaf.fill", CategoryTint::srgb(0.42, 0.80, 0.47), GlyphAnimation::still()});
    table.emplace(ProcessCategory::docker,
                  CategoryStyle{"Docker", "shippingbox.fill", CategoryTint::srgb(0.35, 0.68, 0.95),
                                GlyphAnimation::bob(1.5, 2.2)});
    table.emplace(ProcessCategory::kubernetes, CategoryStyle{"Kubernetes", "helm", CategoryTint::srgb(0.36, 0.78, 0.80),
                                                             GlyphAnimation::pulse(0.5, 2.8)});
    table.emplace(ProcessCategory::database,
                  CategoryStyle{localized("Bancos e serviços"), "cylinder.fill", CategoryTint::srgb(0.96, 0.66, 0.32),
                                GlyphAnimation::pulse(0.55, 2.4)});
    table.emplace(ProcessCategory::server,
                  CategoryStyle{localized("Servidores"), "dot.radiowaves.left.and.right",
                                CategoryTint::srgb(0.55, 0.62, 0.98), GlyphAnimation::waves(1.8)});
    table.emplace(claudeSessionCategory, CategoryStyle{"Claude", "sparkle", CategoryTint::srgb(0.93, 0.58, 0.47),
                                                       GlyphAnimation::pulse(0.45, 1.6)});
    return table;
}

CategoryStyle buildFallback(Language language) {
    return CategoryStyle{Localization::text("Outros", language), "circle.hexagongrid.fill", CategoryTint::secondary(),
                         GlyphAnimation::pulse(0.6, 2.4)};
}

} // namespace

const std::unordered_map<ProcessCategory, CategoryStyle>& CategoryStyle::styles(Language language) {
    // Function statics: built at first use, once, also when several threads ask at once.
    if (language == Language::english) {
        static const auto english = buildStyles(Language::english);
        return english;
    }
    static const auto portuguese = buildStyles(Language::portuguese);
    return portuguese;
}

const CategoryStyle& CategoryStyle::fallback(Language language) {
    if (language == Language::english) {
        static const auto english = buildFallback(Language::english);
        return english;
    }
    static const auto portuguese = buildFallback(Language::portuguese);
    return portuguese;
}

const CategoryStyle& CategoryStyle::of(const ProcessCategory& category, Language language) {
    const auto& table = styles(language);
    auto found = table.find(category);
    return found != table.end() ? found->second : fallback(language);
}

} // namespace ruvo
