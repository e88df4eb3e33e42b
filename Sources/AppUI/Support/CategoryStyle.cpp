/*
 * Turns each category table entry into a style for one language and serves lookups from lazily
 * built tables, one for English and one for Portuguese, each with its own fallback style. `of`
 * looks in the table for the language and returns that language's fallback when the category has
 * no entry. Any language other than `english` is served the Portuguese tables.
 */
#include "AppUI/Support/CategoryStyle.h"

#include "Base/CategoryTable.h"

namespace ruvo {
namespace {

CategoryStyle styleOf(const CategoryTable::Entry& entry, Language language) {
    // A title marked as localised goes through Localization::text in the asked language; any other
    // title is taken as written.
    return CategoryStyle{entry.localizedTitle ? Localization::text(entry.title, language) : std::string(entry.title),
                         std::string(entry.symbol), entry.tint, entry.animation};
}

std::unordered_map<ProcessCategory, CategoryStyle> buildStyles(Language language) {
    std::unordered_map<ProcessCategory, CategoryStyle> table;
    for (const auto& entry : CategoryTable::entries()) {
        // emplace keeps the first entry when two entries share a raw value; a later duplicate is
        // dropped.
        table.emplace(ProcessCategory(std::string(entry.rawValue)), styleOf(entry, language));
    }
    return table;
}

CategoryStyle buildFallback(Language language) { return styleOf(CategoryTable::fallback(), language); }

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
    // Both branches return a reference into a function static, so it stays valid for the rest of
    // the program.
    return found != table.end() ? found->second : fallback(language);
}

} // namespace ruvo
