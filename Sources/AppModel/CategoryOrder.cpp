/*
 * Gives a category's section its position from the category table, falling back to the table's
 * default order for unlisted categories.
 */
#include "AppModel/CategoryOrder.h"

#include "Base/CategoryTable.h"

namespace ruvo {

int64_t categoryOrder(const ProcessCategory& category) {
    const auto* entry = CategoryTable::find(category.rawValue);
    return entry ? entry->order : CategoryTable::fallback().order;
}

} // namespace ruvo
