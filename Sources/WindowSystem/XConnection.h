#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace ruvo::XConnection {

// An xcb reply, freed as xcb asks.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Qt's own connection to the X server; null where `X11Display::isAvailable` is false.
xcb_connection_t* ofQt();
// The atom of the name, made when the server has none yet; none when the server does not answer.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name);
// The screen that DISPLAY names, which is the one Qt opened; the first when it names none the server has.
int screenNumber(const xcb_setup_t* setup);
// The root window of that screen; none when the server has no screens.
xcb_window_t rootWindow(xcb_connection_t* connection);

// Adds `events` to what the connection hears from the window; false when the window is gone.
bool addEvents(xcb_connection_t* connection, xcb_window_t window, uint32_t events);

// The values of a window's property of 32-bit items of `type` (CARDINAL, WINDOW, ATOM); empty when it
// is missing or of another form.
std::vector<uint32_t> values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// Sends a 32-bit client message about `window` to the window manager through the root window.
void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data);
// Asks the window manager to activate `window` (_NET_ACTIVE_WINDOW); `source` is 1 for an
// application, 2 for a pager, and `time` the server time of the user's action that asked for it.
void activate(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t source, uint32_t time);

} // namespace ruvo::XConnection
