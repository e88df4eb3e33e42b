/*
 * Finds a process's windows among the window manager's clients and asks the manager to activate
 * the topmost one. Each call opens its own xcb connection to the stored display name, which the
 * Disconnect deleter closes on return. `activate` chains the steps: connect, keep the clients
 * whose _NET_WM_PID matches, learn the server time from a property-change event on a throwaway
 * window, send the activation, then wait for one reply.
 */
#include "WindowSystem/WindowActivation.h"

#include "WindowSystem/X11Display.h"
#include "WindowSystem/XConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace ruvo {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

using XConnection::atom;
using XConnection::Reply;
using XConnection::values;

// One connection with its screen's root window.
struct Server {
    Connection connection;
    xcb_window_t root = XCB_NONE;
};

std::optional<Server> connect(const std::string& display) {
    int screenNumber = 0;
    // xcb_connect sets screenNumber from the display name (":0.1" gives 1), and returns a
    // connection object even on failure, so the error check is needed.
    Connection connection(xcb_connect(display.c_str(), &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get())) return std::nullopt;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // A screen number past the end of the setup's list leaves rem at 0 and gives no server.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return std::nullopt;
    xcb_window_t root = screens.data->root;
    return Server{std::move(connection), root};
}

// The server's current time: the timestamp of the property change it reports for a window of our own.
xcb_timestamp_t serverTime(const Server& server) {
    xcb_connection_t* connection = server.connection.get();
    xcb_window_t window = xcb_generate_id(connection);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // An input-only 1x1 window at (-1,-1), selecting property changes so that the append below
    // comes back as an event.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, server.root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    // Appending no bytes still counts as a change, so the server sends PropertyNotify stamped with
    // its current time.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // Events before the PropertyNotify are dropped; if the connection fails first, the time stays
    // XCB_CURRENT_TIME.
    while (auto* event = xcb_wait_for_event(connection)) {
        bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (found) time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (found) break;
    }
    xcb_destroy_window(connection, window);
    return time;
}

std::vector<uint32_t> managedWindowsOf(const Server& server, int32_t pid) {
    xcb_connection_t* connection = server.connection.get();
    xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE) return {};
    // The stacking order lets the topmost window win; not every window manager keeps it.
    auto clients = values(connection, server.root, atom(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (clients.empty())
        clients = values(connection, server.root, atom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    std::vector<uint32_t> windows;
    for (uint32_t window : clients) {
        auto owner = values(connection, window, pidAtom, XCB_ATOM_CARDINAL);
        // Only a single PID value equal to `pid` matches, and a pid of 0 or below matches nothing;
        // the list keeps the client list's order, so under stacking order the last entry is the
        // topmost.
        if (owner.size() == 1 && pid > 0 && owner[0] == uint32_t(pid)) windows.push_back(window);
    }
    return windows;
}

} // namespace

WindowActivation::WindowActivation(std::string display) : display_(std::move(display)) {}

std::optional<WindowActivation> WindowActivation::ofApplication() {
    if (!X11Display::isAvailable()) return std::nullopt;
    // Qt opens the display that DISPLAY names.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::nullopt;
    return WindowActivation(display);
}

bool WindowActivation::activateProcess(int32_t pid) {
    auto activation = ofApplication();
    return activation && activation->activate(pid);
}

std::vector<uint32_t> WindowActivation::windowsOf(int32_t pid) const {
    auto server = connect(display_);
    return server ? managedWindowsOf(*server, pid) : std::vector<uint32_t>{};
}

bool WindowActivation::activate(int32_t pid) const {
    auto server = connect(display_);
    if (!server) return false;
    auto windows = managedWindowsOf(*server, pid);
    // windows.back() below is the topmost, by the order managedWindowsOf keeps.
    if (windows.empty()) return false;
    xcb_connection_t* connection = server->connection.get();
    // From a pager: the user asked for it.
    XConnection::activate(connection, server->root, windows.back(), 2, serverTime(*server));
    // A round trip, so the request has reached the server before the connection closes.
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    // The reply is only waited for; true means the request reached the server, not that the window
    // manager obeyed it.
    return true;
}

} // namespace ruvo
