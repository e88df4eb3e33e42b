/*
 * Follows the XSETTINGS of the screen Qt opened and emits `changed` whenever the parsed settings
 * differ from the last ones. `create` interns the screen's selection and property atoms, listens
 * on the root for manager announcements, installs itself as a native event filter and then looks
 * up the current manager. `findManager` selects structure and property events on the selection
 * owner before `readSettings` fetches and parses its property; the filter calls them again when a
 * manager is announced, when the settings property changes or when the manager window is
 * destroyed. While no manager is known, `manager_` is none and the settings are empty.
 */
#include "WindowSystem/XSettingsWatch.h"

#include "WindowSystem/WindowSystemLog.h"
#include "WindowSystem/XConnection.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace ruvo {
namespace {

using XConnection::addEvents;
using XConnection::Reply;

} // namespace

std::unique_ptr<XSettingsWatch> XSettingsWatch::create(QObject* parent) {
    xcb_connection_t* connection = XConnection::ofQt();
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    // The selection name carries the screen number, for example _XSETTINGS_S0 for screen 0.
    const int screen = XConnection::screenNumber(xcb_get_setup(connection));
    const xcb_window_t root = XConnection::rootWindow(connection);
    if (root == XCB_WINDOW_NONE) return nullptr;

    std::unique_ptr<XSettingsWatch> watch(new XSettingsWatch(connection, root, parent));
    watch->selection_ = XConnection::atom(connection, "_XSETTINGS_S" + std::to_string(screen));
    watch->settingsAtom_ = XConnection::atom(connection, "_XSETTINGS_SETTINGS");
    watch->managerAtom_ = XConnection::atom(connection, "MANAGER");
    // An atom of none means the server did not answer.
    if (!watch->selection_ || !watch->settingsAtom_ || !watch->managerAtom_) return nullptr;
    // A manager that starts later announces itself to the root window's structure listeners.
    if (!addEvents(connection, watch->root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY)) return nullptr;
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    // The root's structure events are selected before this lookup, so a manager that starts right
    // after it is still announced.
    watch->findManager();
    return watch;
}

XSettingsWatch::XSettingsWatch(xcb_connection_t* connection, std::uint32_t root, QObject* parent)
    : QObject(parent), connection_(connection), root_(root) {}

XSettingsWatch::~XSettingsWatch() {
    // The events selected stay selected: Qt shares the connection and may want them too.
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

void XSettingsWatch::findManager() {
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr),
        &std::free);
    // No reply and no owner both mean that there is no manager.
    std::uint32_t window = owner ? owner->owner : std::uint32_t(XCB_WINDOW_NONE);
    // Its events are selected before its settings are read, so that no change falls in between; a window that is
    // already gone is no manager.
    if (window != XCB_WINDOW_NONE &&
        !addEvents(connection_, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE))
        window = XCB_WINDOW_NONE;
    manager_ = window;
    readSettings();
}

void XSettingsWatch::readSettings() {
    if (manager_ == XCB_WINDOW_NONE) {
        replace({});
        return;
    }
    auto cookie =
        xcb_get_property(connection_, 0, manager_, settingsAtom_, XCB_GET_PROPERTY_TYPE_ANY, 0, maximumBytes / 4);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
    // An absent property has type none; that empties the settings without a warning.
    if (!reply || reply->type == XCB_ATOM_NONE) {
        replace({});
        return;
    }
    std::optional<XSettings> read;
    // Only 8-bit data read in full is parsed; a property longer than the limit leaves bytes_after
    // non-zero and is treated as unreadable.
    if (reply->format == 8 && reply->bytes_after == 0) {
        const auto* bytes = static_cast<const std::byte*>(xcb_get_property_value(reply.get()));
        read = XSettings::parse({bytes, std::size_t(xcb_get_property_value_length(reply.get()))});
    }
    if (!read) qCWarning(windowSystemLog, "the desktop's XSETTINGS cannot be read; its settings are not followed");
    // Unreadable settings become empty ones, which emits changed only if settings were known
    // before.
    replace(read ? std::move(*read) : XSettings{});
}

void XSettingsWatch::replace(XSettings settings) {
    // Equal settings emit nothing, so a property write that changes no value stays silent.
    if (settings == settings_) return;
    settings_ = std::move(settings);
    emit changed();
}

bool XSettingsWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; masking it off lets such events match
    // too.
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        auto* announced = reinterpret_cast<xcb_client_message_event_t*>(event);
        // The second data item of the announcement names the selection that was taken, so only
        // this screen's XSETTINGS selection triggers a new lookup.
        if (announced->window == root_ && announced->type == managerAtom_ && announced->format == 32 &&
            announced->data.data32[1] == selection_)
            findManager();
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // Changes to other properties or other windows are ignored.
        if (manager_ != XCB_WINDOW_NONE && changed->window == manager_ && changed->atom == settingsAtom_)
            readSettings();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        // Another manager may already own the selection.
        if (manager_ != XCB_WINDOW_NONE && destroyed->window == manager_) findManager();
        break;
    }
    default: break;
    }
    // Qt hears every event as well.
    return false;
}

} // namespace ruvo
