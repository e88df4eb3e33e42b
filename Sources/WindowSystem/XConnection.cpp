#include "WindowSystem/XConnection.h"

#include "WindowSystem/X11Display.h"

#include <QGuiApplication>

namespace ruvo::XConnection {

xcb_connection_t* ofQt() {
    if (!X11Display::isAvailable()) return nullptr;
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

} // namespace ruvo::XConnection
