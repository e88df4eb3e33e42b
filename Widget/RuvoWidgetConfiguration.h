#pragma once

#include "Widget/WidgetSortOrder.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruvo {

// What one widget instance keeps of its own: its place on the screen and its sort order, in
// $XDG_CONFIG_HOME/Ruvo/widgets/<instance>.json.
struct RuvoWidgetConfiguration {
    struct Place {
        int x = 0;
        int y = 0;
        bool operator==(const Place&) const = default;
    };

    WidgetSortOrder sortOrder = WidgetSortOrder::category;
    std::optional<Place> place; // the window's top left corner; absent until the user moves it

    // The file of an instance name (one plain name; see WidgetCommandLine::isValidInstanceName).
    static std::string filePath(std::string_view instance);

    // A missing or broken file, or a broken field, gives the default for what it cannot read.
    static RuvoWidgetConfiguration load(const std::string& path);
    // Atomically, making the folders; false when it could not be written.
    bool save(const std::string& path) const;

    std::string json() const;
    static RuvoWidgetConfiguration fromJson(std::string_view text);

    bool operator==(const RuvoWidgetConfiguration&) const = default;
};

} // namespace ruvo
