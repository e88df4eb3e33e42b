#include "WindowSystem/PeerWindows.h"

#include "WindowSystem/XConnection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace ruvo::PeerWindows {
namespace {

using XConnection::Reply;

// Frames of reparenting window managers hold the client a level or two down.
constexpr int deepestClient = 3;

std::vector<xcb_window_t> children(xcb_connection_t* x, xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr), &std::free);
    if (!tree) return {};
    xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

// WM_CLASS is "instance\0class\0"; none when the window has no such property.
std::optional<std::string> classOf(xcb_connection_t* x, xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) return std::nullopt;
    std::string value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      size_t(xcb_get_property_value_length(reply.get())));
    size_t start = value.find('\0');
    if (start == std::string::npos) return std::string();
    return value.substr(start + 1, value.find('\0', start + 1) - start - 1);
}

xcb_get_property_cookie_t askClass(xcb_connection_t* x, xcb_window_t window) {
    return xcb_get_property(x, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
}

// The client window of a top-level window: itself when it names a class, else the first window below it that does.
std::optional<std::pair<xcb_window_t, std::string>> clientOf(xcb_connection_t* x, xcb_window_t topLevel) {
    std::vector<xcb_window_t> level{topLevel};
    for (int depth = 0; depth <= deepestClient && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> cookies;
        for (xcb_window_t window : level) cookies.push_back(askClass(x, window));
        std::optional<std::pair<xcb_window_t, std::string>> found;
        for (size_t i = 0; i < level.size(); ++i) {
            auto name = classOf(x, cookies[i]);
            if (name && !found) found.emplace(level[i], *name);
        }
        if (found) return found;
        std::vector<xcb_window_t> below;
        for (xcb_window_t window : level)
            for (xcb_window_t child : children(x, window)) below.push_back(child);
        level = std::move(below);
    }
    return std::nullopt;
}

std::optional<QRect> frameOf(xcb_connection_t* x, xcb_window_t root, xcb_window_t client) {
    Reply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(x, xcb_get_geometry(x, client), nullptr), &std::free);
    Reply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, client, root, 0, 0), nullptr), &std::free);
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, client), nullptr), &std::free);
    if (!size || !place || !attributes) return std::nullopt;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        // On its way to the screen: a window manager that has just taken it holds it in a frame not placed yet, and
        // places it where its program asked (the user's or the program's position of WM_NORMAL_HINTS).
        auto hints = XConnection::values(x, client, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
        constexpr uint32_t userPosition = 1, programPosition = 4;
        if (hints.size() >= 3 && (hints[0] & (userPosition | programPosition)))
            return QRect(int32_t(hints[1]), int32_t(hints[2]), size->width, size->height);
    }
    QRect frame(place->dst_x, place->dst_y, size->width, size->height);
    // Left, right, top, bottom: the window manager's decorations around the client.
    auto extents = XConnection::values(x, client, XConnection::atom(x, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() == 4) frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
    return frame;
}

} // namespace

std::vector<QRect> frames(std::string_view windowClass) {
    xcb_connection_t* x = XConnection::ofQt();
    if (!x) return {};
    const xcb_window_t root = XConnection::rootWindow(x);
    if (root == XCB_WINDOW_NONE) return {};
    // The server speaks device pixels; Qt's one screen at its scale.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const std::vector<xcb_window_t> topLevels = children(x, root);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (xcb_window_t topLevel : topLevels) cookies.push_back(xcb_get_window_attributes(x, topLevel));
    std::vector<QRect> found;
    for (size_t i = 0; i < topLevels.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(x, cookies[i], nullptr),
                                                            &std::free);
        if (!attributes || attributes->override_redirect || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        auto client = clientOf(x, topLevels[i]);
        if (!client || client->second != windowClass) continue;
        if (auto frame = frameOf(x, root, client->first)) {
            QRectF scaled(frame->x() / ratio, frame->y() / ratio, frame->width() / ratio, frame->height() / ratio);
            found.push_back(scaled.toAlignedRect());
        }
    }
    return found;
}

ServerGrab::ServerGrab() : connection_(XConnection::ofQt()) {
    if (connection_) xcb_grab_server(connection_);
}

ServerGrab::~ServerGrab() {
    if (!connection_) return;
    xcb_ungrab_server(connection_);
    xcb_flush(connection_);
}

} // namespace ruvo::PeerWindows
