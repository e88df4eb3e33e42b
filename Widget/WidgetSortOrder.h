#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ruvo {

// How the widget orders its item rows; each widget instance has its own.
enum class WidgetSortOrder { category, recent };

namespace WidgetSortOrders {

inline constexpr std::array<WidgetSortOrder, 2> all{WidgetSortOrder::category, WidgetSortOrder::recent};

std::string_view rawValue(WidgetSortOrder order);
// Exact match of a raw value; anything else is no order.
std::optional<WidgetSortOrder> fromRawValue(std::string_view raw);
// The text key the configuration shows for the order.
std::string_view displayText(WidgetSortOrder order);

} // namespace WidgetSortOrders

} // namespace ruvo
