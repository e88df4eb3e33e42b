/*
 * A small hand-painted on/off switch whose knob position is a 0–1 TimelineAnimation value, which
 * also sets how far the track colour is mixed toward the on colour. setOn restarts the animation
 * from wherever the knob is, and paintEvent reads either the running value or the resting end. An
 * accessibility factory, installed once per process, presents each MiniSwitch as a check box whose
 * state, value text and actions come from the widget.
 */
#include "AppUI/Views/MiniSwitch.h"

#include "AppUI/Support/Look.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <mutex>

namespace ruvo {
namespace {

class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(MiniSwitch* control) : QAccessibleWidget(control, QAccessible::CheckBox) {}

    MiniSwitch* control() const { return static_cast<MiniSwitch*>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // The checked state comes from isOn, so it follows the value the owner set, not the last
        // click.
        state.checked = control()->isOn();
        state.disabled = !control()->isEnabled();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return control()->accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        // The toggle action comes first, followed by the widget's extra action names in their
        // stored order.
        QStringList names{toggleAction()};
        for (const auto& action : control()->accessibleActions()) names << action.name;
        return names;
    }
    void doAction(const QString& name) override {
        // A disabled switch ignores the toggle action, but its extra named actions still run. An
        // extra action named like the toggle is never reached.
        if (!control()->isEnabled() && name == toggleAction()) return;
        if (name == toggleAction()) {
            // click() goes through QAbstractButton, so clicked() is emitted just as for a mouse
            // click.
            control()->click();
            return;
        }
        // The first action with a matching name and a callable perform runs; an unknown name does
        // nothing.
        for (const auto& action : control()->accessibleActions())
            if (action.name == name && action.perform) return action.perform();
    }
};

QAccessibleInterface* switchAccessible(const QString& className, QObject* object) {
    // The class name from the meta-object identifies a MiniSwitch; returning null for anything
    // else lets Qt try its other factories.
    if (className == QLatin1String("ruvo::MiniSwitch") && object && object->isWidgetType())
        return new SwitchAccessible(static_cast<MiniSwitch*>(object));
    return nullptr;
}

} // namespace

MiniSwitch::MiniSwitch(AnimationTimeline& timeline, QWidget* parent)
    : QAbstractButton(parent), knob_(timeline, Look::highlightEasing(), Look::highlightDuration, this) {
    static std::once_flag accessibility;
    // The factory is installed on the first construction only.
    std::call_once(accessibility, [] { QAccessible::installFactory(switchAccessible); });
    setObjectName("switch");
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each animation step repaints the switch.
    connect(&knob_, &TimelineAnimation::valueChanged, this, [this] { update(); });
}

void MiniSwitch::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    // A running animation continues from the knob's current spot, so reversing midway has no jump.
    // When idle, it starts at the opposite end: turning on goes from 0 to 1, and reversing at 0.3
    // goes from 0.3 back to 0.
    double from = knob_.isRunning() ? knob_.currentValue() : (on ? 0.0 : 1.0);
    knob_.stop();
    knob_.setStartValue(from);
    knob_.setEndValue(on ? 1.0 : 0.0);
    // A hidden switch does not animate. paintEvent then sees no running animation and draws the
    // resting position from on_.
    if (isVisible()) knob_.start();
    update();
}

void MiniSwitch::setTint(std::optional<QColor> tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

QSize MiniSwitch::sizeHint() const { return trackSize; }

void MiniSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double position = knob_.isRunning() ? knob_.currentValue() : (on_ ? 1 : 0);
    QRectF track(QPointF(0, 0), QSizeF(trackSize));
    track.moveCenter(QRectF(rect()).center());
    if (!isEnabled()) painter.setOpacity(0.5);

    QColor offColour = Look::withOpacity(Look::primary(palette()), 0.1);
    QColor onColour = tint_ ? *tint_ : Look::accent(palette());
    // The position is clamped so the colour mix factor stays within 0 to 1.
    QColor fill = Look::mix(offColour, onColour, std::clamp(position, 0.0, 1.0));
    double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // A faint edge keeps the off track visible on either background.
    painter.setPen(QPen(Look::withOpacity(Look::primary(palette()), 0.08), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);

    double inset = 1;
    double knobSide = track.height() - 2 * inset;
    // The knob travels the track width less both insets and its own side. For the 26 × 15 track
    // the knob is 13 wide, so it moves 11, from left + 1 to left + 12.
    double x = track.left() + inset + position * (track.width() - 2 * inset - knobSide);
    QRectF knob(x, track.top() + inset, knobSide, knobSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    // A translucent black ellipse, shifted 0.5 down and grown by 0.25, sits under the white knob
    // as its shadow.
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.25, -0.25, 0.25, 0.25));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(knob);
}

} // namespace ruvo
