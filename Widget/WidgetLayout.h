#pragma once

#include "SharedState/WidgetSnapshot.h"
#include "Widget/WidgetFamily.h"
#include "Widget/WidgetSortOrder.h"

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace ruvo {

// Which sessions, groups and items one widget family shows of a snapshot, and in which order.
struct WidgetLayout {
    std::vector<WidgetSession> sessions; // snapshot order
    std::vector<WidgetGroup> groups;     // snapshot order
    std::vector<WidgetItem> items;       // display order

    static constexpr int unlimitedGroups = std::numeric_limits<int>::max();

    WidgetLayout() = default;
    WidgetLayout(const WidgetSnapshot& snapshot, WidgetFamily family, WidgetSortOrder sortOrder);

    // Groups first, items fill the rest of the row budget; the snapshot's items are taken in their order.
    // A negative group maximum counts as none.
    static std::pair<std::vector<WidgetGroup>, std::vector<WidgetItem>> fill(int budget, const WidgetSnapshot& snapshot,
                                                                             int maximumGroups);

    // Whether item a comes before item b.
    using Before = std::function<bool(const WidgetItem& a, const WidgetItem& b)>;
    static Before order(WidgetSortOrder sortOrder);

    bool operator==(const WidgetLayout&) const = default;
};

} // namespace ruvo
