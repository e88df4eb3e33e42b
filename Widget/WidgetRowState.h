#pragma once

#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetItem.h"

#include <optional>

namespace ruvo {

// What an item or group row shows of its state: the published transition wins over the command the
// widget left, and with neither the published state counts.
struct WidgetRowState {
    bool appearsRunning = false; // the state the row shows
    bool busy = false;           // a start or stop is under way: the button is disabled

    static WidgetRowState of(std::optional<WidgetItem::Transition> transition,
                             std::optional<WidgetCommand::Action> pending, bool publishedRunning);

    bool operator==(const WidgetRowState&) const = default;
};

} // namespace ruvo
