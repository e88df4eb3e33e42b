#pragma once

class QMouseEvent;
class QRect;

namespace ruvo {

// A click as the widget's buttons and links take it: a left press and its release inside. The window
// swallows the release of a press that became a drag, so a drag never completes one.
class ClickGesture {
public:
    // Accepts a left press; ignores every other, so that it reaches the parent.
    void press(QMouseEvent& event);
    // Whether this release completes a click inside `area`.
    bool release(QMouseEvent& event, const QRect& area);
    bool pressed() const { return pressed_; }

private:
    bool pressed_ = false;
};

} // namespace ruvo
