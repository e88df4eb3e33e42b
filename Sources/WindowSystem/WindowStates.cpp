/*
 * Keeps what was asked of each window, its EWMH states and whether it is on all desktops, in a
 * Wishes object that the QWindow owns, and applies it through Qt's xcb connection. Each setter
 * records the wish and applies it at once; the Wishes event filter applies it again on the first
 * expose after each hide. A mapped window is changed by client messages to the root, which the
 * window manager acts on; an unmapped one has its _NET_WM_STATE and _NET_WM_DESKTOP properties
 * rewritten for the manager to read when mapping.
 */
#include "WindowSystem/WindowStates.h"

#include "WindowSystem/XConnection.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace ruvo::WindowStates {
namespace {

using XConnection::atom;
using XConnection::Reply;

// The EWMH desktop value meaning every desktop.
constexpr uint32_t allDesktops = 0xFFFFFFFF;

std::string atomName(xcb_connection_t* connection, xcb_atom_t value) {
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, value), nullptr), &std::free);
    if (!reply) return {};
    // The name's length comes from the reply, since the name in it is not null-terminated.
    return std::string(xcb_get_atom_name_name(reply.get()), size_t(xcb_get_atom_name_name_length(reply.get())));
}

std::string_view netName(State state) {
    switch (state) {
    case State::below: return "_NET_WM_STATE_BELOW";
    case State::above: return "_NET_WM_STATE_ABOVE";
    case State::skipTaskbar: return "_NET_WM_STATE_SKIP_TASKBAR";
    case State::skipPager: return "_NET_WM_STATE_SKIP_PAGER";
    case State::sticky: return "_NET_WM_STATE_STICKY";
    }
    return {};
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    // XCB_NONE when the geometry request fails, such as for a destroyed window.
    return reply ? reply->root : xcb_window_t(XCB_NONE);
}

std::vector<xcb_atom_t> atomList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    return XConnection::values(connection, window, property, XCB_ATOM_ATOM);
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<uint32_t> data) {
    XConnection::sendToRoot(connection, rootOf(connection, window), window, type, data);
}

bool isMapped(xcb_connection_t* connection, xcb_window_t window) {
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    // Viewable and unviewable (mapped under an unmapped parent) both count as mapped; a failed
    // request counts as unmapped.
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

// What was asked of one window, applied again each time it is shown: the window manager forgets a
// window's states when it is withdrawn, and Qt writes its own list before mapping.
class Wishes : public QObject {
public:
    explicit Wishes(QWindow* window) : QObject(window), window_(window) { window->installEventFilter(this); }

    static Wishes* of(QWindow* window) {
        // At most one Wishes per window: the first call creates it as a child of the window, later
        // calls find it, so wishes build up across calls.
        if (Wishes* wishes = find(window)) return wishes;
        return new Wishes(window);
    }
    static Wishes* find(QWindow* window) {
        for (QObject* child : window->children()) {
            if (auto* wishes = dynamic_cast<Wishes*>(child)) return wishes;
        }
        return nullptr;
    }

    std::map<State, bool> states;
    std::optional<bool> allDesktops;

    void apply() {
        auto* x = XConnection::ofQt();
        if (!x || !window_ || !window_->handle()) return;
        const xcb_window_t window = xcb_window_t(window_->winId());
        const xcb_atom_t netWmState = atom(x, "_NET_WM_STATE");
        const xcb_atom_t netWmDesktop = atom(x, "_NET_WM_DESKTOP");
        if (isMapped(x, window)) {
            for (const auto& [state, on] : states) {
                // Data: action (1 add, 0 remove), the state's atom, no second property, source
                // indication 1 for a normal application.
                sendToRoot(x, window, netWmState, {on ? 1u : 0u, atom(x, netName(state)), 0, 1});
            }
            if (allDesktops) {
                if (*allDesktops) {
                    sendToRoot(x, window, netWmDesktop, {ruvo::WindowStates::allDesktops, 1});
                } else if (currentDesktop(x, window)) {
                    // Off all desktops means the current desktop; when the root has no
                    // _NET_CURRENT_DESKTOP nothing is sent.
                    sendToRoot(x, window, netWmDesktop, {*currentDesktop(x, window), 1});
                }
            }
        } else {
            // Edits the list Qt wrote: each of our atoms is removed, then added back if wanted on,
            // so other states stay and none is listed twice.
            auto list = atomList(x, window, netWmState);
            for (const auto& [state, on] : states) {
                const xcb_atom_t value = atom(x, netName(state));
                std::erase(list, value);
                if (on) list.push_back(value);
            }
            xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32, uint32_t(list.size()),
                                list.data());
            if (allDesktops && *allDesktops) {
                xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, netWmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                                    &ruvo::WindowStates::allDesktops);
            } else if (allDesktops) {
                // Turned off on an unmapped window: the property is removed rather than set to a
                // desktop number.
                xcb_delete_property(x, window, netWmDesktop);
            }
        }
        // Both paths only queue requests; the flush sends them now.
        xcb_flush(x);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt writes the window's states just before mapping it; ours go on top, once mapped.
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed() && !applied_) {
            applied_ = true;
            apply();
        } else if (watched == window_ && event->type() == QEvent::Hide) {
            applied_ = false;
        }
        return false;
    }

private:
    static std::optional<uint32_t> currentDesktop(xcb_connection_t* x, xcb_window_t window) {
        auto desktop = XConnection::values(x, rootOf(x, window), atom(x, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
        if (desktop.empty()) return std::nullopt;
        return desktop.front();
    }

    QPointer<QWindow> window_;
    bool applied_ = false;
};

} // namespace

void set(QWindow* window, std::initializer_list<State> states, bool on) {
    if (!window) return;
    auto* wishes = Wishes::of(window);
    for (State state : states) wishes->states[state] = on;
    // Changes a shown window now; for one not shown the filter applies again when it is.
    wishes->apply();
}

void setOnAllDesktops(QWindow* window, bool on) {
    if (!window) return;
    auto* wishes = Wishes::of(window);
    wishes->allDesktops = on;
    wishes->apply();
}

void setFlag(QWindow* window, Qt::WindowType flag, bool on) {
    // Nothing happens when the flag already has that value, so Qt does not rewrite the states.
    if (!window || window->flags().testFlag(flag) == on) return;
    window->setFlag(flag, on);
    // Re-applied after Qt's rewrite, only for windows that have wishes.
    if (Wishes* wishes = Wishes::find(window)) wishes->apply();
}

void activate(QWindow* window, uint32_t userTime) {
    auto* x = XConnection::ofQt();
    if (!x || !window || !window->handle()) return;
    const xcb_window_t id = xcb_window_t(window->winId());
    if (userTime != 0)
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, atom(x, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                            &userTime);
    // With a user time the request is the application's own (source 1), the time also stored as
    // _NET_WM_USER_TIME; with 0, a pager's (source 2).
    const uint32_t source = userTime != 0 ? 1 : 2;
    XConnection::activate(x, rootOf(x, id), id, source, userTime);
    xcb_flush(x);
}

uint32_t nativeId(const QWindow* window) {
    // handle() is checked first because winId() would create a native window for one that has
    // none.
    if (!window || !XConnection::ofQt() || !window->handle()) return 0;
    return uint32_t(window->winId());
}

std::vector<std::string> currentStates(const QWindow* window) {
    auto* x = XConnection::ofQt();
    const uint32_t id = nativeId(window);
    if (!x || !id) return {};
    std::vector<std::string> names;
    for (xcb_atom_t value : atomList(x, id, atom(x, "_NET_WM_STATE"))) names.push_back(atomName(x, value));
    return names;
}

} // namespace ruvo::WindowStates
