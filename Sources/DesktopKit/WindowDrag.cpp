/*
 * Turns a press into a drag once the pointer has gone farther than the threshold from the press
 * point, by straight-line distance.
 */
#include "DesktopKit/WindowDrag.h"

#include <cmath>

namespace ruvo {

void WindowDrag::press(QPointF global) {
    pressed_ = true;
    dragging_ = false;
    pressGlobal_ = global;
}

void WindowDrag::cancel() {
    pressed_ = false;
    dragging_ = false;
}

std::optional<QPointF> WindowDrag::move(QPointF global) {
    if (!pressed_) return std::nullopt;
    QPointF offset = global - pressGlobal_;
    // Once set, dragging_ holds until release or cancel, so coming back within the threshold still
    // moves the window. With threshold 4, an offset of (3, 4) is 5 away and starts the drag.
    if (!dragging_ && std::hypot(offset.x(), offset.y()) > threshold_) dragging_ = true;
    if (!dragging_) return std::nullopt;
    return offset;
}

bool WindowDrag::release() {
    bool ended = dragging_;
    cancel();
    return ended;
}

} // namespace ruvo
