#pragma once

#include <QPointF>

#include <optional>

namespace ruvo {

// A left press on a frameless window that may turn into a move of the window, as both programs move
// theirs: it does once the pointer has gone farther than a threshold from the press, in a straight line.
// A press that moves less is left to the content as a click.
class WindowDrag {
public:
    explicit WindowDrag(double threshold) : threshold_(threshold) {}

    double threshold() const { return threshold_; }
    // A left press at a screen point.
    void press(QPointF global);
    // Forgets the press, as a press that may not move the window does.
    void cancel();
    // The pointer at a screen point with the button held: the offset from the press once the press has
    // turned into a drag (at this move or before), else nothing.
    std::optional<QPointF> move(QPointF global);
    // The button went up: whether it ended a drag.
    bool release();

    bool isPressed() const { return pressed_; }
    bool isDragging() const { return dragging_; }
    QPointF pressGlobal() const { return pressGlobal_; }

private:
    double threshold_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressGlobal_;
};

} // namespace ruvo
