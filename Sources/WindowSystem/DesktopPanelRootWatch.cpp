/*
 * Watches the X root window through Qt's own XCB connection for changes to the active window,
 * desktop showing and stacking order, and answers whether the desktop is currently bare. create
 * selects property-change events on the root and installs the object as Qt's native event filter.
 * nativeEventFilter turns matching PropertyNotify events into signals, while the query methods
 * read root and window properties on demand. The destructor removes the filter but leaves the
 * event selection in place.
 */
#include "WindowSystem/DesktopPanelRootWatch.h"

#include "WindowSystem/XConnection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace ruvo {
namespace {

using XConnection::values;

} // namespace

std::unique_ptr<DesktopPanelRootWatch> DesktopPanelRootWatch::create(QObject* parent) {
    xcb_connection_t* connection = XConnection::ofQt();
    // There is no watch without a usable connection, whether absent or already in error; the
    // caller gets null.
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    const xcb_window_t root = XConnection::rootWindow(connection);
    if (root == XCB_WINDOW_NONE) return nullptr;

    std::unique_ptr<DesktopPanelRootWatch> watch(new DesktopPanelRootWatch(connection, root, parent));
    // The atoms are filled in before the filter is installed, so nativeEventFilter never compares
    // against unset atoms.
    watch->activeAtom_ = XConnection::atom(connection, "_NET_ACTIVE_WINDOW");
    watch->showingAtom_ = XConnection::atom(connection, "_NET_SHOWING_DESKTOP");
    watch->stackingAtom_ = XConnection::atom(connection, "_NET_CLIENT_LIST_STACKING");
    watch->typeAtom_ = XConnection::atom(connection, "_NET_WM_WINDOW_TYPE");
    watch->desktopTypeAtom_ = XConnection::atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");

    // If selecting events fails, the half-built watch is destroyed, and because the filter is
    // installed only afterwards, nothing is left registered.
    if (!XConnection::addEvents(connection, watch->root_, XCB_EVENT_MASK_PROPERTY_CHANGE)) return nullptr;
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

DesktopPanelRootWatch::DesktopPanelRootWatch(xcb_connection_t* connection, std::uint32_t root, QObject* parent)
    : QObject(parent), connection_(connection), root_(root) {}

DesktopPanelRootWatch::~DesktopPanelRootWatch() {
    // The events selected stay selected: Qt shares the connection and may want them too.
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

std::uint32_t DesktopPanelRootWatch::activeWindow() const {
    auto windows = values(connection_, root_, activeAtom_, XCB_ATOM_WINDOW);
    // When the property is absent or empty, 0 stands for no active window.
    return windows.empty() ? 0 : windows.front();
}

bool DesktopPanelRootWatch::isShowingDesktop() const {
    auto showing = values(connection_, root_, showingAtom_, XCB_ATOM_CARDINAL);
    // Any nonzero first value counts as showing the desktop.
    return !showing.empty() && showing.front() != 0;
}

bool DesktopPanelRootWatch::isDesktopWindow(std::uint32_t window) const {
    // A window of 0 is never a desktop window, which also spares a property query for it.
    if (window == 0) return false;
    for (std::uint32_t type : values(connection_, window, typeAtom_, XCB_ATOM_ATOM))
        if (type == desktopTypeAtom_) return true;
    return false;
}

// The desktop counts as bare if show-desktop mode is on, nothing is active, the caller's own
// window is active (`own` 0 means none), or the active window has the desktop type.
bool DesktopPanelRootWatch::isBareDesktop(std::uint32_t own) const {
    if (isShowingDesktop()) return true;
    std::uint32_t active = activeWindow();
    return active == 0 || (own != 0 && active == own) || isDesktopWindow(active);
}

bool DesktopPanelRootWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The high bit of response_type marks events sent by another client; masking it lets such
    // PropertyNotify events through as well.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (changed->window != root_) return false;
    // A change of active window raises desktopChanged too, since isBareDesktop depends on the
    // active window.
    if (changed->atom == activeAtom_) {
        emit activeWindowChanged();
        emit desktopChanged();
    } else if (changed->atom == showingAtom_ || changed->atom == stackingAtom_) {
        emit desktopChanged();
    }
    // Qt hears every event as well.
    return false;
}

} // namespace ruvo
