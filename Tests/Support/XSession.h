#pragma once

#include "Support/Eventually.h"
#include "Support/XServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace ruvo::testing {

// A desktop of its own for tests and benchmarks that need a real X server: Xvfb on a display it
// picks itself, the openbox window manager and a trayer system tray at the right of the bottom (or top) edge. It
// looks at windows through an xcb connection of its own and clicks with xdotool.
class XSession {
public:
    struct Rect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int centerX() const { return x + width / 2; }
        int centerY() const { return y + height / 2; }
        int bottom() const { return y + height; }
        int right() const { return x + width; }
    };

    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;

    // Whether the system tray comes up with the desktop or when the test starts it (startTray).
    enum class Tray { atStart, later };
    // The screen edge the tray runs along.
    enum class TrayEdge { bottom, top };

    // Absent, with the reason, when a program is missing or the desktop does not come up.
    static std::unique_ptr<XSession> start(std::string& reason,
                                           std::chrono::seconds timeLimit = std::chrono::seconds(30),
                                           Tray tray = Tray::atStart, TrayEdge edge = TrayEdge::bottom) {
        std::unique_ptr<XSession> session(new XSession());
        for (const char* program : {"Xvfb", "openbox", "trayer", "xdotool"}) {
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                reason = std::string(program) + " is not installed";
                return nullptr;
            }
        }
        auto deadline = std::chrono::steady_clock::now() + timeLimit;
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"})
            base.remove(name);

        session->server_ = XServer::start(
            reason, {"-screen", "0", QString("%1x%2x24").arg(screenWidth).arg(screenHeight)},
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
        if (!session->server_) return nullptr;
        session->display_ = session->server_->display();
        base.insert("DISPLAY", QString::fromStdString(session->display_));
        session->environment_ = base;
        session->connection_ = xcb_connect(session->display_.c_str(), nullptr);
        if (xcb_connection_has_error(session->connection_)) {
            reason = "cannot connect to " + session->display_;
            return nullptr;
        }
        session->root_ = xcb_setup_roots_iterator(xcb_get_setup(session->connection_)).data->root;

        session->start("openbox", {}, base);
        if (!testing::eventually(
                [&] {
                    return !session->cardinals(session->root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
                },
                deadline)) {
            reason = "openbox did not start";
            return nullptr;
        }
        // Ready once it manages a window.
        xcb_window_t probe = session->openWindow({0, 0, 10, 10}, "probe");
        if (probe == XCB_WINDOW_NONE) {
            reason = "openbox does not manage windows";
            return nullptr;
        }
        xcb_destroy_window(session->connection_, probe);
        xcb_flush(session->connection_);
        if (tray == Tray::atStart && !session->startTray(reason, deadline, edge)) return nullptr;
        return session;
    }

    // Starts the trayer system tray at the right of that edge; false, with the reason, when it does not
    // come up in time.
    bool startTray(std::string& reason, std::chrono::steady_clock::time_point deadline,
                   TrayEdge edge = TrayEdge::bottom) {
        start("trayer",
              {"--edge", edge == TrayEdge::top ? "top" : "bottom", "--align", "right", "--widthtype", "pixel",
               "--width", "100", "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true"},
              environment_);
        if (!testing::eventually([&] { return selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; }, deadline)) {
            reason = "trayer did not start";
            return false;
        }
        // Up once the window manager has placed it: an icon embedded before that moves with it.
        auto placed = [&] {
            for (uint32_t client : cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
                if (text(client, "WM_CLASS").find("trayer") != std::string::npos && viewable(client)) return true;
            return false;
        };
        if (testing::eventually(placed, deadline)) return true;
        reason = "the window manager does not map trayer";
        return false;
    }
    bool startTray(std::string& reason, std::chrono::seconds timeLimit = std::chrono::seconds(30)) {
        return startTray(reason, std::chrono::steady_clock::now() + timeLimit);
    }

    ~XSession() {
        if (connection_) xcb_disconnect(connection_);
        // Last started, first ended; asked first, so that the X server removes its socket and lock.
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(5000)) {
                (*it)->kill();
                (*it)->waitForFinished(5000);
            }
        }
    }

    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    const std::string& display() const { return display_; }
    // The environment of the session's programs: the test's own with this display, without a
    // session bus (so the tray is the X11 one).
    QProcessEnvironment environment() const { return environment_; }
    xcb_connection_t* connection() const { return connection_; }

    // The tray icon of the process once the tray has embedded it and laid it out: a viewable window of it inside
    // the tray's window, and within its bounds. Just embedded, an icon sits across the tray's corner until the tray
    // places it; a click there reaches nothing.
    std::optional<Rect> trayIcon(qint64 pid) {
        auto icon = find([&](xcb_window_t window, bool insideTray) { return insideTray && ownedBy(window, pid); });
        auto tray = find([&](xcb_window_t window, bool insideTray) {
            return !insideTray && text(window, "WM_CLASS").find("trayer") != std::string::npos;
        });
        if (!icon || !tray || icon->x < tray->x || icon->y < tray->y || icon->right() > tray->right() ||
            icon->bottom() > tray->bottom())
            return std::nullopt;
        return icon;
    }

    // A viewable window of the process with that title, outside the tray.
    std::optional<Rect> window(qint64 pid, const std::string& title) {
        return find([&](xcb_window_t window, bool insideTray) {
            return !insideTray && ownedBy(window, pid) && text(window, "_NET_WM_NAME") == title;
        });
    }

    // Where a window is now, in screen coordinates.
    Rect geometryOf(xcb_window_t window) { return geometry(window); }

    xcb_window_t activeWindow() {
        auto windows = cardinals(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return windows.empty() ? xcb_window_t(XCB_WINDOW_NONE) : windows.front();
    }

    // A window standing in for another application's, marked as the window of process `pid` (this
    // one's unless given); returns once the window manager shows it, or XCB_WINDOW_NONE.
    xcb_window_t openWindow(const Rect& rect, const std::string& title, uint32_t pid = uint32_t(::getpid())) {
        xcb_window_t window = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, int16_t(rect.x), int16_t(rect.y),
                          uint16_t(rect.width), uint16_t(rect.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            uint32_t(title.size()), title.data());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                            &pid);
        // Placed where asked, not where the window manager would choose.
        uint32_t sizeHints[18] = {1 | 2, uint32_t(rect.x), uint32_t(rect.y), uint32_t(rect.width),
                                  uint32_t(rect.height)};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
        uint32_t hints[9] = {1, 1}; // input: the window takes focus
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                            hints);
        // A window manager still starting can miss a map request: ask again until it shows the window.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            xcb_map_window(connection_, window);
            xcb_flush(connection_);
            if (testing::eventually([&] { return isManaged(window); },
                                    std::chrono::steady_clock::now() + std::chrono::seconds(1)))
                return window;
            xcb_unmap_window(connection_, window);
        }
        xcb_destroy_window(connection_, window);
        xcb_flush(connection_);
        return XCB_WINDOW_NONE;
    }

    bool isManaged(xcb_window_t window) {
        auto clients = cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        return std::find(clients.begin(), clients.end(), window) != clients.end() && viewable(window);
    }

    // A click of the first button at a point of the screen.
    bool click(int x, int y) {
        return run("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "1"});
    }

    // A click of the third (context menu) button at a point of the screen.
    bool rightClick(int x, int y) {
        return run("xdotool", {"mousemove", QString::number(x), QString::number(y), "click", "3"});
    }

    // Keys pressed and released in turn, as xdotool names them ("ctrl+comma", "Up").
    bool key(const QStringList& keys) { return run("xdotool", QStringList{"key"} + keys); }

    // A pop-up of the process on screen (a menu): a window the window manager does not manage.
    std::optional<Rect> popup(qint64 pid) {
        return find([&](xcb_window_t window, bool insideTray) {
            if (insideTray || !ownedBy(window, pid)) return false;
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
                &std::free);
            return attributes && attributes->override_redirect;
        });
    }

    // The window manager's states (_NET_WM_STATE names) of the process's window with that title.
    std::vector<std::string> states(qint64 pid, const std::string& title) {
        std::vector<std::string> found;
        find([&](xcb_window_t window, bool insideTray) {
            if (insideTray || !ownedBy(window, pid) || text(window, "_NET_WM_NAME") != title) return false;
            found = atomNames(window, "_NET_WM_STATE");
            return true;
        });
        return found;
    }

    // Runs a program of the session to its end; true when it succeeded.
    bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment_);
        process.start(program, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // The root window and the atom of a name.
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const char* name) {
        auto cookie = xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name);
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The 32-bit values of a window's property of that type (of any, with XCB_GET_PROPERTY_TYPE_ANY).
    std::vector<uint32_t> cardinals(xcb_window_t window, const char* name, xcb_atom_t type) {
        auto cookie = xcb_get_property(connection_, 0, window, atom(name), type, 0, 1024);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
        if (!reply || reply->format != 32 || (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)) return {};
        auto* values = static_cast<uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }

    // The names of the atoms a window's property lists.
    std::vector<std::string> atomNames(xcb_window_t window, const char* name) {
        std::vector<std::string> names;
        for (uint32_t value : cardinals(window, name, XCB_ATOM_ATOM)) {
            Reply<xcb_get_atom_name_reply_t> reply(
                xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr), &std::free);
            if (reply)
                names.emplace_back(xcb_get_atom_name_name(reply.get()),
                                   size_t(xcb_get_atom_name_name_length(reply.get())));
        }
        return names;
    }

    // Whether the window is mapped and all its ancestors are.
    bool viewable(xcb_window_t window) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // The owner of a selection, or XCB_WINDOW_NONE.
    xcb_window_t selectionOwner(const char* name) {
        auto cookie = xcb_get_selection_owner(connection_, atom(name));
        Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(connection_, cookie, nullptr),
                                                     &std::free);
        return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    }

    // `testing::eventually` with a desktop's patience: on a loaded machine a window manager may take long to answer.
    template <typename Condition>
    static bool eventually(Condition&& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
        return testing::eventually(std::forward<Condition>(condition), limit);
    }

private:
    XSession() = default;

    template <typename T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    QProcess& start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, arguments);
        process->waitForStarted(10000);
        processes_.push_back(std::move(process));
        return *processes_.back();
    }

    std::string text(xcb_window_t window, const char* name) {
        auto cookie = xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
        if (!reply || reply->format != 8) return {};
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           size_t(xcb_get_property_value_length(reply.get())));
    }

    bool hasProperty(xcb_window_t window, const char* name) {
        auto cookie = xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
        return reply && reply->type != XCB_ATOM_NONE;
    }

    bool ownedBy(xcb_window_t window, qint64 pid) {
        auto owner = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        return !owner.empty() && owner.front() == uint32_t(pid);
    }

    // The first viewable window, depth first from the root, that `matches` (the window, whether it
    // lies inside the tray's window).
    std::optional<Rect> find(const std::function<bool(xcb_window_t, bool)>& matches) {
        std::vector<std::pair<xcb_window_t, bool>> pending{{root_, false}};
        while (!pending.empty()) {
            auto [window, insideTray] = pending.back();
            pending.pop_back();
            if (window != root_ && viewable(window) && matches(window, insideTray)) return geometry(window);
            bool tray = insideTray || (window != root_ && text(window, "WM_CLASS").find("trayer") != std::string::npos);
            Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
            if (!tree) continue;
            xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                pending.emplace_back(children[i], tray);
        }
        return std::nullopt;
    }

    Rect geometry(xcb_window_t window) {
        Reply<xcb_get_geometry_reply_t> size(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
        Reply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                            nullptr),
            &std::free);
        if (!size || !place) return {};
        return {place->dst_x, place->dst_y, size->width, size->height};
    }

    // Declared first, so that it ends after the programs that use it.
    std::unique_ptr<XServer> server_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::string display_;
    QProcessEnvironment environment_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

} // namespace ruvo::testing
