/*
 * Binds the add-item action to the hot key stored in preferences, and turns the current binding
 * into text in the desktop's own notation.
 */
#include "AppUI/AddItem/AddItemShortcut.h"

#include <QKeySequence>

namespace ruvo::AddItemShortcut {

HotKeyStatus registerAction(GlobalHotKeys& hotKeys, std::function<void()> action) {
    return hotKeys.registerKeyUp(name, std::move(action));
}

std::string description(const GlobalHotKeys& hotKeys) {
    if (!hotKeys.isAvailable()) return {};
    auto binding = hotKeys.binding(name);
    if (!binding) return {};
    return QKeySequence(*binding).toString(QKeySequence::NativeText).toStdString();
}

} // namespace ruvo::AddItemShortcut
