#pragma once

#include <QRect>

#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace ruvo {

// The top-level windows of one program class on the screen (the class of WM_CLASS, which Qt names after the
// application), so that a window can be placed beside the others of its kind. Without X11 there are none.
namespace PeerWindows {

// The frames, in the desktop's coordinates, of the top-level windows whose class is `windowClass`: those the window
// manager shows, and those created and not shown yet (another program placing its own) where their program asked to
// have them. Pop-ups are left out.
std::vector<QRect> frames(std::string_view windowClass);

// Holds the X server while it lives (nothing without X11): looking at the others and creating one's own window
// under it are one step for every other program, so that of two started at once the second sees the first's window.
class ServerGrab {
public:
    ServerGrab();
    ~ServerGrab();

    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* connection_;
};

} // namespace PeerWindows

} // namespace ruvo
