#pragma once

#include "Base/CategoryTable.h"

#include <QColor>
#include <QPalette>

#include <string_view>

namespace ruvo {

// How both programs draw a category, from the one category table.
namespace CategoryLook {

// The category's entry (raw values compared exactly), else the fallback.
const CategoryTable::Entry& of(std::string_view rawValue);
// The same among the categories items are made of: the Claude sessions' category gets the fallback too.
const CategoryTable::Entry& ofItem(std::string_view rawValue);
// A category's tint as a colour; the secondary tint follows the palette.
QColor colour(const CategoryTint& tint, const QPalette& palette);

} // namespace CategoryLook

} // namespace ruvo
