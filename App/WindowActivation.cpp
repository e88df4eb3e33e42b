/*
 * Finds the topmost window of a process on an X11 display and asks the window manager to activate
 * it. `activateApplication` takes the Qt application's X11 connection and its first screen's root,
 * then hands them to `activate`. `activate` interns the EWMH atoms and reads the stacking list, or
 * the client list when that is empty. It keeps the last window whose `_NET_WM_PID` matches and
 * sends a `_NET_ACTIVE_WINDOW` client message to the root.
 */
#include "App/WindowActivation.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace ruvo::WindowActivation {
namespace {

// xcb hands back replies allocated with malloc for the caller to release, so a `Reply` frees them
// with `std::free`.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// With only_if_exists at 0 the server creates a missing atom, so `XCB_ATOM_NONE` comes back only
// when the request failed.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a property, empty when it is missing or of another format.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                xcb_atom_t type) {
    // The length is counted in 32-bit units: 1 << 16 asks for up to 65536 values, and a longer
    // property is cut there.
    auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1 << 16);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != type) return {};
    auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so four bytes make one value.
    int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

} // namespace

bool activate(xcb_connection_t* connection, uint32_t root, int32_t pid) {
    if (!connection || pid <= 0 || xcb_connection_has_error(connection)) return false;
    xcb_atom_t stacking = atom(connection, "_NET_CLIENT_LIST_STACKING");
    xcb_atom_t clients = atom(connection, "_NET_CLIENT_LIST");
    xcb_atom_t wmPid = atom(connection, "_NET_WM_PID");
    xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    // A failed stacking or client-list atom needs no check here: its property read returns no
    // windows, and the search below finds no target.
    if (wmPid == XCB_ATOM_NONE || active == XCB_ATOM_NONE) return false;

    // Bottom to top where the window manager says so; the topmost window of the process wins.
    auto windows = cardinals(connection, root, stacking, XCB_ATOM_WINDOW);
    if (windows.empty()) windows = cardinals(connection, root, clients, XCB_ATOM_WINDOW);
    xcb_window_t target = XCB_WINDOW_NONE;
    // Each match overwrites `target`, so the last match in the list wins. For windows [A pid 7, B
    // pid 9, C pid 7] and pid 7, the target is C.
    for (uint32_t window : windows) {
        auto owner = cardinals(connection, window, wmPid, XCB_ATOM_CARDINAL);
        if (!owner.empty() && owner.front() == static_cast<uint32_t>(pid)) target = window;
    }
    if (target == XCB_WINDOW_NONE) return false;

    // Zeroing first leaves every field not set below at 0, including the sequence number and
    // `data32[2..4]`.
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = active;
    message.data.data32[0] = 2; // source: a pager, acting for the user
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Client messages meant for the window manager go to the root window with the substructure
    // masks, as EWMH asks.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb_flush returns a positive value only when the request was written. True says the request
    // was sent, not that the window manager obeyed.
    return xcb_flush(connection) > 0;
}

bool activateApplication(int32_t pid) {
    // `qGuiApp` is null before the application object exists, and the X11 interface is null on any
    // other platform.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // `rem` counts the screens left, so zero means the setup lists no root.
    if (!screens.rem) return false;
    return activate(connection, screens.data->root, pid);
}

} // namespace ruvo::WindowActivation
