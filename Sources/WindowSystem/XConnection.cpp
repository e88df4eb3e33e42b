#include "WindowSystem/XConnection.h"

#include <QGuiApplication>

#include <string>

namespace ruvo::XConnection {

xcb_connection_t* ofQt() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    auto cookie = xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data());
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

int screenNumber(const xcb_setup_t* setup) {
    char* host = nullptr;
    int display = 0, screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen)) screen = 0;
    std::free(host);
    return screen >= 0 && screen < xcb_setup_roots_length(setup) ? screen : 0;
}

bool hasCompositor() {
    xcb_connection_t* connection = ofQt();
    if (!connection || xcb_connection_has_error(connection)) return false;
    xcb_atom_t selection = atom(connection, "_NET_WM_CM_S" + std::to_string(screenNumber(xcb_get_setup(connection))));
    if (selection == XCB_ATOM_NONE) return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace ruvo::XConnection
