#pragma once

#include <functional>

class QAction;
class QObject;

namespace ruvo {

// What an entry of the views' menus does runs once the menu has finished with the click or key that chose it: the
// entry may remove the row that owns the menu, and with it the menu, which is still inside that event's handler.
namespace MenuEntry {

// Choosing `action` runs `perform` on the next turn of the event loop, if `context` still lives then.
void onChosen(QAction* action, QObject* context, std::function<void()> perform);

} // namespace MenuEntry

} // namespace ruvo
