/*
 * Small helpers over Qt's own xcb connection: interning atoms, finding the root window of the
 * screen Qt opened, adding to a window's event mask, reading 32-bit properties and sending client
 * messages to the window manager. Each blocking request frees its reply through Reply, and no
 * helper keeps state between calls.
 */
#include "WindowSystem/XConnection.h"

#include "WindowSystem/X11Display.h"

#include <QGuiApplication>

#include <cstring>

namespace ruvo::XConnection {

// Null both when the display is not X11 and when Qt offers no X11 native interface.
xcb_connection_t* ofQt() {
    if (!X11Display::isAvailable()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    // only_if_exists is 0, so the server creates the atom when it is missing.
    auto cookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data());
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

int screenNumber(const xcb_setup_t* setup) {
    char* host = nullptr;
    int display = 0, screen = 0;
    // With a null name, xcb_parse_display reads DISPLAY; when it cannot be parsed, screen 0 is
    // used.
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
    std::free(host);
    // For example DISPLAY=:0.1 on a server with one screen gives 0.
    return screen >= 0 && screen < xcb_setup_roots_length(setup) ? screen : 0;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int screen = screenNumber(setup);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
    // Steps the iterator `screen` times; screenNumber has already kept `screen` below the number
    // of screens.
    for (int i = 0; i < screen; ++i) xcb_screen_next(&roots);
    return roots.data ? roots.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool addEvents(xcb_connection_t* connection, xcb_window_t window, uint32_t events) {
    // The connection is Qt's, and an event mask is one per connection and window: add to Qt's, never replace it.
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    if (!attributes) return false;
    // The events are added to the mask the connection already has; when nothing new is added, no
    // request is sent.
    uint32_t mask = attributes->your_event_mask | events;
    if (mask == attributes->your_event_mask) return true;
    // Checked, so that a window that has vanished shows up here as an error and returns false.
    auto cookie = xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_generic_error_t* error = xcb_request_check(connection, cookie);
    std::free(error);
    return !error;
}

std::vector<uint32_t> values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    // The length counts 32-bit units, so up to 1 << 16 of them (256 KiB) are asked for; a longer
    // property is cut off there.
    auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1u << 16);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A missing property has type none, so it fails the type check and yields an empty list.
    if (!reply || reply->format != 32 || reply->type != type) return {};
    auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes; dividing by four gives the item count.
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t message;
    // Zeroed so that data items not given are sent as 0.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    int index = 0;
    for (uint32_t value : data) message.data.data32[index++] = value;
    // Sent to the root with the substructure masks, so clients that select those events on the
    // root, such as a window manager, receive it; propagate is 0.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

void activate(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, uint32_t source, uint32_t time) {
    sendToRoot(connection, root, window, atom(connection, "_NET_ACTIVE_WINDOW"), {source, time, XCB_WINDOW_NONE});
}

} // namespace ruvo::XConnection
