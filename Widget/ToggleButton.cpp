/*
 * Draws a round veil with a play or stop symbol and swaps symbols with the motion's replace
 * effect. Presses go first through the optional press guard, then through the click gesture. A
 * completed click on an enabled button emits `toggleRequested` with the opposite of the published
 * state.
 */
#include "Widget/ToggleButton.h"

#include "DesktopKit/UiText.h"
#include "Drawing/LookColours.h"
#include "Drawing/Symbols.h"
#include "Widget/WidgetLook.h"
#include "Widget/WidgetMotion.h"

#include <QMouseEvent>
#include <QPainter>

namespace ruvo {

ToggleButton::ToggleButton(QString id, bool isRunning, bool appearsRunning, bool busy, Language language,
                           QWidget* parent)
    : QWidget(parent), id_(std::move(id)), isRunning_(isRunning), appearsRunning_(appearsRunning), busy_(busy),
      motion_(new WidgetMotion(*this)) {
    setFixedSize(side, side);
    // A busy button is disabled, so its releases emit nothing.
    setEnabled(!busy);
    setCursor(Qt::PointingHandCursor);
    // The name follows the published state, while the drawn symbol follows `appearsRunning`.
    setAccessibleName(uiText(isRunning ? "Parar" : "Iniciar", language));
}

const char* ToggleButton::symbol() const { return appearsRunning_ ? "stop.fill" : "play.fill"; }

void ToggleButton::replaceFrom(std::string previousSymbol) {
    // An unchanged symbol starts no animation and leaves `previous_` as it was.
    if (previousSymbol == symbol()) return;
    previous_ = std::move(previousSymbol);
    motion_->start();
}

bool ToggleButton::isReplacing() const { return motion_->isRunning(); }

void ToggleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The secondary level of the fill style: a light veil on the dark glass.
    painter.setBrush(Look::withOpacity(Qt::white, click_.pressed() ? 0.22 : 0.14));
    painter.drawEllipse(QRectF(rect()));
    // A busy button draws its symbol dimmer.
    QColor colour = busy_ ? WidgetLook::tertiary() : WidgetLook::primary();
    Symbols::Variant bold;
    bold.weight = Symbols::Weight::bold;
    QPointF centre = QRectF(rect()).center();
    // Both symbols are handed to the replace effect, which blends between them according to the
    // motion's progress.
    WidgetMotion::paintReplace(
        painter, motion_->progress(), centre,
        [&](QPainter& p) { Symbols::paint(p, previous_, centre, 9, colour, bold); },
        [&](QPainter& p) { Symbols::paint(p, symbol(), centre, 9, colour, bold); });
}

void ToggleButton::mousePressEvent(QMouseEvent* event) {
    // Only left presses are guarded, and without a guard every press is taken.
    if (event->button() == Qt::LeftButton && pressGuard_ && !pressGuard_()) {
        // Taken, so that it reaches nothing behind the button either.
        event->accept();
        return;
    }
    click_.press(*event);
    update();
}

void ToggleButton::mouseReleaseEvent(QMouseEvent* event) {
    bool clicked = click_.release(*event, rect());
    update();
    // The press state is cleared and repainted even when the click does not count.
    if (clicked && isEnabled()) emit toggleRequested(id_, !isRunning_);
}

} // namespace ruvo
