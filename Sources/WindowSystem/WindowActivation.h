#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

// Brings the window of a running process to the front through the window manager: the window is found by its
// _NET_WM_PID among the managed windows and activated with _NET_ACTIVE_WINDOW, as a pager would (source indication 2)
// at the current server time, so that focus-stealing prevention lets it through. Each call speaks to the X server over
// a short connection of its own: the server time comes in an event, and Qt's own connection hands every event to Qt's
// reader.
class WindowActivation {
public:
    explicit WindowActivation(std::string display);
    // The X display the application shows on; none when it does not run on X11.
    static std::optional<WindowActivation> ofApplication();
    // Activates the topmost window of `pid` on the application's display; false when there is no X11 or no such window.
    static bool activateProcess(int32_t pid);

    const std::string& display() const { return display_; }
    // The managed windows whose process is `pid`, bottom to top; empty when the server is unreachable.
    std::vector<uint32_t> windowsOf(int32_t pid) const;
    // Asks the window manager to activate the topmost window of `pid`; whether a window was asked for.
    bool activate(int32_t pid) const;

private:
    std::string display_;
};

} // namespace ruvo
