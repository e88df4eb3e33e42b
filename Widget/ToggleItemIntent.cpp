#include "Widget/ToggleItemIntent.h"

#include "SharedState/DarwinNotification.h"
#include "SharedState/SharedConstants.h"
#include "SharedState/WidgetCommand.h"
#include "Widget/WidgetProgramLog.h"

#include <exception>

namespace ruvo {

// Builds one command with a fresh random id and the given time. It enqueues the command, marks it
// pending, then wakes the application. The order means a failed enqueue throws before anything is
// marked pending.
void ToggleItemIntent::perform(const std::optional<SharedStore>& store, Date now) const {
    // Without a store nothing happens, and `run` still returns true.
    if (!store) return;
    WidgetCommand command(itemID, start ? WidgetCommand::Action::start : WidgetCommand::Action::stop, Uuid::random(),
                          now);
    store->enqueue(command);
    store->markPending(command);
    DarwinNotification::post(SharedConstants::commandNotification);
}

bool ToggleItemIntent::run(const std::optional<SharedStore>& store, Date now) const noexcept {
    try {
        perform(store, now);
        return true;
    } catch (const std::exception& error) {
        qCWarning(widgetProgramLog, "cannot leave the command to %s %s: %s", start ? "start" : "stop",
                  QString::fromStdString(itemID).left(80).toUtf8().constData(), error.what());
    } catch (...) {
        // Errors that are not `std::exception` carry no message, so only the action is logged.
        qCWarning(widgetProgramLog, "cannot leave the command to %s an item", start ? "start" : "stop");
    }
    return false;
}

} // namespace ruvo
