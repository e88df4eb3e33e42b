/*
 * Records the X server time of each key press or release that passes Qt's native event filter,
 * from construction to destruction, and never consumes an event.
 */
#include "WindowSystem/HotKeyEventTime.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

namespace ruvo {

HotKeyEventTime::HotKeyEventTime() {
    if (auto* application = QCoreApplication::instance()) application->installNativeEventFilter(this);
}

HotKeyEventTime::~HotKeyEventTime() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool HotKeyEventTime::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; masking it lets such synthetic key events
    // count too.
    const uint8_t type = event->response_type & 0x7f;
    // Press and release events share one layout.
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)
        latest_ = static_cast<const xcb_key_press_event_t*>(message)->time;
    return false;
}

} // namespace ruvo
