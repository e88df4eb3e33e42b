#include "AppUI/Support/MenuEntry.h"

#include <QAction>

namespace ruvo::MenuEntry {

void onChosen(QAction* action, QObject* context, std::function<void()> perform) {
    // Queued: the call outlives the menu and its action, but not `context`.
    QObject::connect(
        action, &QAction::triggered, context, [perform = std::move(perform)] { perform(); }, Qt::QueuedConnection);
}

} // namespace ruvo::MenuEntry
