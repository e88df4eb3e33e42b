/*
 * Answers whether and how the application speaks to X11, from Qt's platform name, the environment
 * and short xcb requests; only hasCompositor needs Qt's own connection.
 */
#include "WindowSystem/X11Display.h"

#include "WindowSystem/XConnection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace ruvo::X11Display {

bool isAvailable() { return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb"); }

bool isRequested() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An unset or empty QT_QPA_PLATFORM counts as asking for X11.
    return !platform || !*platform || std::string_view(platform) == "xcb";
}

bool canOpen(const char* display) {
    // xcb_connect returns an object even on failure, so the error is read from it before
    // disconnecting.
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return !failed;
}

namespace {
constexpr const char* imagesVariable = "QT_XCB_NO_MITSHM";
}

bool preferImagesOverTheConnection() {
    // A value set by the user is left alone, and false tells the caller not to withdraw it.
    if (qEnvironmentVariableIsSet(imagesVariable)) return false;
    return qputenv(imagesVariable, "1");
}

// Through Qt, whose own readers of the environment take the same lock.
void withdrawImagesPreference() { qunsetenv(imagesVariable); }

bool hasCompositor() {
    using namespace XConnection;
    xcb_connection_t* connection = ofQt();
    if (!connection || xcb_connection_has_error(connection)) return false;
    // The selection is per screen: _NET_WM_CM_S0 for screen 0.
    xcb_atom_t selection = atom(connection, "_NET_WM_CM_S" + std::to_string(screenNumber(xcb_get_setup(connection))));
    if (selection == XCB_ATOM_NONE) return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace ruvo::X11Display
