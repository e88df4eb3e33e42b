/*
 * Maps each sort order to the raw string it is stored as, back again, and to the text key it is
 * shown by.
 */
#include "Widget/WidgetSortOrder.h"

namespace ruvo::WidgetSortOrders {

std::string_view rawValue(WidgetSortOrder order) { return order == WidgetSortOrder::recent ? "recent" : "category"; }

std::optional<WidgetSortOrder> fromRawValue(std::string_view raw) {
    // Parsing compares against every order in `all`, so an order missing from that array is never
    // read back.
    for (const auto order : all) {
        if (raw == rawValue(order)) {
            return order;
        }
    }
    return std::nullopt;
}

std::string_view displayText(WidgetSortOrder order) {
    return order == WidgetSortOrder::recent ? "Iniciados por último" : "Tipo de processo";
}

} // namespace ruvo::WidgetSortOrders
