#pragma once

#include "Base/Date.h"
#include "SharedState/SharedStore.h"
#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetSnapshot.h"
#include "Widget/WidgetSortOrder.h"

#include <map>
#include <string>

namespace ruvo {

// One state of the widget, shown from its date on.
struct Entry {
    Date date;
    WidgetSnapshot snapshot;
    // The action the widget asked for recently, by item id or group id ("group:<UUID>").
    std::map<std::string, WidgetCommand::Action> pending;
    SharedStore::AppStatus appStatus = SharedStore::AppStatus::notRunning;
    WidgetSortOrder sortOrder = WidgetSortOrder::category;

    // The fixed entry of placeholders and previews, made at its first use.
    static const Entry& sample();

    bool operator==(const Entry&) const = default;
};

} // namespace ruvo
