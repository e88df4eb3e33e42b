#pragma once

#include "Base/Date.h"

#include <optional>

namespace ruvo {

// How much of the Claude plan's two windows is used.
struct ClaudePlanUsage {
    struct Window {
        double percent = 0; // as the endpoint reports it
        std::optional<Date> resetsAt;

        bool operator==(const Window&) const = default;
    };

    std::optional<Window> fiveHour;
    std::optional<Window> week;

    bool operator==(const ClaudePlanUsage&) const = default;
};

} // namespace ruvo
