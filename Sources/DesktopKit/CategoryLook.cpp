/*
 * Looks up a category's drawing entry by raw value, falling back to the default entry, and turns a
 * tint into a QColor.
 */
#include "DesktopKit/CategoryLook.h"

#include "Drawing/LookColours.h"

namespace ruvo::CategoryLook {

const CategoryTable::Entry& of(std::string_view rawValue) {
    const auto* entry = CategoryTable::find(rawValue);
    return entry ? *entry : CategoryTable::fallback();
}

const CategoryTable::Entry& ofItem(std::string_view rawValue) {
    const auto* entry = CategoryTable::find(rawValue);
    // A known entry that is not flagged isItemCategory also gets the fallback.
    return entry && entry->isItemCategory ? *entry : CategoryTable::fallback();
}

QColor colour(const CategoryTint& tint, const QPalette& palette) {
    // The secondary tint takes its colour from the palette; its red, green and blue are not read.
    if (tint.kind == CategoryTint::Kind::secondary) return Look::secondary(palette);
    return QColor::fromRgbF(float(tint.red), float(tint.green), float(tint.blue));
}

} // namespace ruvo::CategoryLook
