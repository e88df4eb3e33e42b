#pragma once

#include "Base/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// One item as the widget shows it.
struct WidgetItem {
    // Also the transition type of WidgetGroup.
    enum class Transition { starting, stopping };

    std::string id; // the id the application's rows and pins use
    std::string title;
    std::string category; // the category's raw value, any text
    bool isRunning = false;
    std::optional<Transition> transition;
    std::optional<uint16_t> port; // the first listening port
    std::optional<Date> startedAt;

    WidgetItem() = default;
    WidgetItem(std::string id, std::string title, std::string category, bool isRunning,
               std::optional<Transition> transition = std::nullopt, std::optional<uint16_t> port = std::nullopt,
               std::optional<Date> startedAt = std::nullopt);

    static std::string_view rawValue(Transition transition);
    // Exact, case-sensitive match of "starting" or "stopping".
    static std::optional<Transition> transitionFromRaw(std::string_view raw);

    bool operator==(const WidgetItem&) const = default;
};

// Throws WidgetJson::EncodingError for a date that is not a finite number.
void to_json(nlohmann::json& json, const WidgetItem& item);
// Throws WidgetJson::DecodingError.
void from_json(const nlohmann::json& json, WidgetItem& item);

} // namespace ruvo

template <>
struct std::hash<ruvo::WidgetItem> {
    size_t operator()(const ruvo::WidgetItem& item) const noexcept;
};
