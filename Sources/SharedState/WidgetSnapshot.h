#pragma once

#include "Base/Date.h"
#include "SharedState/WidgetGroup.h"
#include "SharedState/WidgetItem.h"
#include "SharedState/WidgetSession.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// Everything the widget shows, as the application last published it.
struct WidgetSnapshot {
    std::vector<WidgetItem> items; // in the application's order; the widget sorts them itself
    std::vector<WidgetGroup> groups;
    std::vector<WidgetSession> sessions;
    std::optional<std::string> language; // the application's interface language, such as "pt-BR"
    Date updatedAt;

    // No items, groups or sessions, no language, published at the distant past.
    static WidgetSnapshot empty();

    // Equal apart from updatedAt: a publication that would change nothing visible.
    bool hasSameContent(const WidgetSnapshot& other) const;

    bool operator==(const WidgetSnapshot&) const = default;
};

// Throws WidgetJson::EncodingError for a date that is not a finite number.
void to_json(nlohmann::json& json, const WidgetSnapshot& snapshot);
// "items" and "updatedAt" are required; "groups" and "sessions" default to empty.
// Throws WidgetJson::DecodingError.
void from_json(const nlohmann::json& json, WidgetSnapshot& snapshot);

} // namespace ruvo
