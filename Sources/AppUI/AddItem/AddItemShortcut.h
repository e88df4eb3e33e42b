#pragma once

#include "AppUI/Support/GlobalHotKeys.h"

#include <functional>
#include <string>

namespace ruvo {

// The system-wide shortcut that opens the add-item panel from any application.
namespace AddItemShortcut {

// Stored in the preferences under "addItem"; Ctrl+Alt+P until the user records another or clears it.
inline constexpr HotKeyName name{"addItem", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P)};

// Runs `action` on the main thread each time the bound combination is released; called once at launch.
HotKeyStatus registerAction(GlobalHotKeys& hotKeys, std::function<void()> action);

// The binding in the desktop's own words and order ("Ctrl+Alt+P"); empty without a binding or
// where system-wide keys are unavailable.
std::string description(const GlobalHotKeys& hotKeys);

} // namespace AddItemShortcut

} // namespace ruvo
