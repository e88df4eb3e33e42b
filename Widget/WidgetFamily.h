#pragma once

#include <QSizeF>

#include <array>
#include <optional>
#include <string_view>

namespace ruvo {

// The widget's sizes, as a host offers them.
enum class WidgetFamily { small, medium, large, extraLarge };

namespace WidgetFamilies {

inline constexpr std::array<WidgetFamily, 4> all{WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large,
                                                 WidgetFamily::extraLarge};

inline std::string_view rawValue(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::small: return "small";
    case WidgetFamily::medium: return "medium";
    case WidgetFamily::large: return "large";
    case WidgetFamily::extraLarge: return "extraLarge";
    }
    return "small";
}

// Exact match of a raw value; anything else is no family.
inline std::optional<WidgetFamily> fromRawValue(std::string_view raw) {
    for (const auto family : all) {
        if (raw == rawValue(family)) {
            return family;
        }
    }
    return std::nullopt;
}

// The window's size in points.
inline QSizeF size(WidgetFamily family) {
    switch (family) {
    case WidgetFamily::small: return {170, 170};
    case WidgetFamily::medium: return {364, 170};
    case WidgetFamily::large: return {364, 382};
    case WidgetFamily::extraLarge: return {768, 382};
    }
    return {170, 170};
}

} // namespace WidgetFamilies

} // namespace ruvo
