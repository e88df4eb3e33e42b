#pragma once

#include "SharedState/WidgetItem.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// One group of items as the widget shows it.
struct WidgetGroup {
    static constexpr std::string_view idPrefix = "group:";

    std::string id; // idPrefix followed by the group's UUID text
    std::string name;
    int64_t memberCount = 0;
    int64_t runningCount = 0;
    std::optional<WidgetItem::Transition> transition;
    bool isActive = false; // the group counts as started

    WidgetGroup() = default;
    // isActive comes before transition here, unlike the fields.
    WidgetGroup(std::string id, std::string name, int64_t memberCount, int64_t runningCount, bool isActive,
                std::optional<WidgetItem::Transition> transition = std::nullopt);

    bool isRunning() const { return isActive; }

    bool operator==(const WidgetGroup&) const = default;
};

void to_json(nlohmann::json& json, const WidgetGroup& group);
// Without "isActive" the group is active exactly when it has members and all of them run.
// Throws WidgetJson::DecodingError.
void from_json(const nlohmann::json& json, WidgetGroup& group);

} // namespace ruvo

template <>
struct std::hash<ruvo::WidgetGroup> {
    size_t operator()(const ruvo::WidgetGroup& group) const noexcept;
};
