#pragma once

#include <Qt>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class QWindow;

namespace ruvo {

// The window manager's states of a top-level window (EWMH), set on the window's own handle so that
// the window is never hidden and shown again for them. Without X11 every call does nothing.
namespace WindowStates {

enum class State { below, above, skipTaskbar, skipPager, sticky };

// Asks for the states on or off. A shown window is changed through the window manager at once; a
// window not shown yet gets them when it is shown, and again on each later showing, until changed.
void set(QWindow* window, std::initializer_list<State> states, bool on);

// Puts the window on every desktop, or back on the current one only.
void setOnAllDesktops(QWindow* window, bool on);

// Turns one of Qt's flags of the window on or off, keeping the states asked for above: Qt writes the
// window's states anew from its own flags when they change, which drops ours (below among them).
// Without X11 only the flag changes.
void setFlag(QWindow* window, Qt::WindowType flag, bool on);

// Asks the window manager to give the shown window the keyboard focus. `userTime` is the server time
// of the user's action that asked for it (a key event): with it the request passes focus-stealing
// prevention as the application's own; without (0), it is made as a pager would.
void activate(QWindow* window, uint32_t userTime);

// The X11 window of the window, or 0 without X11 or before it has one.
uint32_t nativeId(const QWindow* window);

// The EWMH names the window manager shows for the window now ("_NET_WM_STATE_BELOW", ...), read
// from the server; empty without X11.
std::vector<std::string> currentStates(const QWindow* window);

} // namespace WindowStates

} // namespace ruvo
