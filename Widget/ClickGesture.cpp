/*
 * Remembers whether a left press was accepted, so the matching left release can report whether it
 * ended inside an area.
 */
#include "Widget/ClickGesture.h"

#include <QMouseEvent>
#include <QRect>

namespace ruvo {

void ClickGesture::press(QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) {
        event.ignore();
        return;
    }
    pressed_ = true;
    event.accept();
}

bool ClickGesture::release(QMouseEvent& event, const QRect& area) {
    // A release with no accepted left press before it is ignored, so it reaches the parent.
    if (event.button() != Qt::LeftButton || !pressed_) {
        event.ignore();
        return false;
    }
    pressed_ = false;
    event.accept();
    return area.contains(event.position().toPoint());
}

} // namespace ruvo
