#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace ruvo {

// Brings an application to the front by its process id: the stand-in for activating a running
// application. Works through the window manager of an X11 display; elsewhere nothing is found.
namespace WindowActivation {

// Asks the window manager, as a pager would on the user's behalf, to activate the topmost client
// window whose _NET_WM_PID is `pid`. True when such a window exists and the request was sent.
bool activate(xcb_connection_t* connection, uint32_t root, int32_t pid);

// The same through the application's own X11 connection; false without one (another platform).
bool activateApplication(int32_t pid);

} // namespace WindowActivation

} // namespace ruvo
