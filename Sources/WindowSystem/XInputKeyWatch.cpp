#include "WindowSystem/XInputKeyWatch.h"

#include "WindowSystem/XConnection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace ruvo {
namespace {

constexpr uint32_t altLeft = 0xffe9;
constexpr uint32_t altRight = 0xffea;
constexpr uint32_t metaLeft = 0xffe7; // what Shift+Alt gives on common layouts
constexpr uint32_t metaRight = 0xffe8;

} // namespace

std::unique_ptr<XInputKeyWatch> XInputKeyWatch::create(Handler handler) {
    xcb_connection_t* connection = XConnection::ofQt();
    if (!connection || xcb_connection_has_error(connection)) return nullptr;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present) return nullptr;
    // The server refuses a version below one this connection (Qt) has already announced, so ask
    // for the newest; it answers with what it supports.
    xcb_generic_error_t* error = nullptr;
    auto* version = xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 4), &error);
    std::free(error);
    if (!version) return nullptr;
    bool supported = version->major_version >= 2;
    std::free(version);
    if (!supported) return nullptr;
    const xcb_window_t root = XConnection::rootWindow(connection);
    if (root == XCB_WINDOW_NONE) return nullptr;
    std::unique_ptr<XInputKeyWatch> watch(
        new XInputKeyWatch(connection, root, extension->major_opcode, std::move(handler)));
    if (!watch->symbols_) return nullptr;
    watch->seedFromKeyboard();
    watch->select(true);
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}

XInputKeyWatch::XInputKeyWatch(xcb_connection_t* connection, uint32_t root, uint8_t opcode, Handler handler)
    : connection_(connection), root_(root), opcode_(opcode), handler_(std::move(handler)),
      symbols_(xcb_key_symbols_alloc(connection)) {}

XInputKeyWatch::~XInputKeyWatch() {
    auto* application = QCoreApplication::instance();
    if (application) application->removeNativeEventFilter(this);
    if (symbols_) {
        // The connection is Qt's: it is gone with the application.
        if (application) select(false);
        xcb_key_symbols_free(symbols_);
    }
}

void XInputKeyWatch::select(bool on) {
    // Only the master devices: one event per key, and Qt's own selection on the root window
    // (made for all devices) is left alone.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    mask.head.mask_len = 1;
    mask.bits = on ? (XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE) : 0;
    xcb_input_xi_select_events(connection_, root_, 1, &mask.head);
    xcb_flush(connection_);
}

void XInputKeyWatch::seedFromKeyboard() {
    auto* keymap = xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr);
    if (!keymap) return;
    for (uint32_t code = 8; code < 256; ++code)
        if ((keymap->keys[code / 8] >> (code % 8)) & 1 && isAltKey(code)) heldAltKeys_.insert(code);
    std::free(keymap);
}

bool XInputKeyWatch::isAltKey(uint32_t keycode) const {
    // The key's unshifted symbol, so Shift held at the same time does not matter.
    xcb_keysym_t symbol = xcb_key_symbols_get_keysym(symbols_, xcb_keycode_t(keycode), 0);
    return symbol == altLeft || symbol == altRight || symbol == metaLeft || symbol == metaRight;
}

bool XInputKeyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
        return false;
    }
    if (type != XCB_GE_GENERIC) return false;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (generic->extension != opcode_) return false;
    bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
    if (!press && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE) return false;
    // The key code lies in the event's first 32 bytes, which Qt leaves in place.
    uint32_t keycode = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event)->detail;
    if (!isAltKey(keycode)) return false;
    if (press)
        heldAltKeys_.insert(keycode);
    else
        heldAltKeys_.erase(keycode);
    handler_(isAltDown());
    return false;
}

} // namespace ruvo
