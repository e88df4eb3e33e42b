#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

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

} // namespace ruvo::XConnection
