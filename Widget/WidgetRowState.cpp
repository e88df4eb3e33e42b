/*
 * Derives what a row shows by precedence: a published transition first, then the widget's pending
 * command, then the published running state.
 */
#include "Widget/WidgetRowState.h"

namespace ruvo {

WidgetRowState WidgetRowState::of(std::optional<WidgetItem::Transition> transition,
                                  std::optional<WidgetCommand::Action> pending, bool publishedRunning) {
    if (transition) {
        return {*transition == WidgetItem::Transition::starting, true};
    }
    if (pending) {
        return {*pending == WidgetCommand::Action::start, true};
    }
    // With neither a transition nor a command, the row is never busy.
    return {publishedRunning, false};
}

} // namespace ruvo
