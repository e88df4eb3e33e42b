#include "Widget/ToggleButton.h"

#include "Drawing/LookColours.h"
#include "Drawing/Symbols.h"
#include "Widget/WidgetLook.h"

#include <QMouseEvent>
#include <QPainter>

namespace ruvo {

ToggleButton::ToggleButton(QString id, bool isRunning, bool appearsRunning, bool busy, QWidget* parent)
    : QWidget(parent), id_(std::move(id)), isRunning_(isRunning), appearsRunning_(appearsRunning), busy_(busy) {
    setFixedSize(side, side);
    setEnabled(!busy);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromLatin1(symbol()));
}

const char* ToggleButton::symbol() const { return appearsRunning_ ? "stop.fill" : "play.fill"; }

void ToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The secondary level of the fill style: a light veil on the dark glass.
    painter.setBrush(Look::withOpacity(Qt::white, pressed_ ? 0.22 : 0.14));
    painter.drawEllipse(QRectF(rect()));
    QColor colour = busy_ ? WidgetLook::tertiary() : WidgetLook::primary();
    Symbols::Variant bold;
    bold.weight = Symbols::Weight::bold;
    Symbols::paint(painter, symbol(), QRectF(rect()).center(), 9, colour, bold);
}

void ToggleButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressed_ = true;
    update();
    event->accept();
}

void ToggleButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    update();
    event->accept();
    if (isEnabled() && rect().contains(event->position().toPoint())) {
        emit toggleRequested(id_, !isRunning_);
    }
}

} // namespace ruvo
