/*
 * Draws a script chip as a capsule sized to its title. sizeHint measures the title in a
 * medium-weight font and adds the insets. paintEvent fills the capsule with a colour whose alpha
 * follows the selected and pressed states, then centres the title inside the horizontal insets.
 * setSelected repaints only when the state actually changes.
 */
#include "AppUI/AddItem/ChipButton.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ruvo {

ChipButton::ChipButton(const QString& title, QWidget* parent) : QAbstractButton(parent), title_(title) {
    setAccessibleName(title);
    // With no focus policy the chip is never a Tab stop and never takes keyboard focus, so it is
    // reached by pointer only.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChipButton::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QFont ChipButton::titleFont() const { return Look::font(*this, textSize, QFont::Medium); }

QColor ChipButton::fillColour() const {
    QColor colour = ViewTextLine::colour(ViewTextLine::Tone::primary, palette());
    // Selected outranks pressed, so a selected chip keeps its 0.16 fill even while held down.
    colour.setAlphaF(float(selected_ ? 0.16 : isDown() ? 0.12 : 0.07));
    return colour;
}

QColor ChipButton::titleColour() const {
    return ViewTextLine::colour(selected_ ? ViewTextLine::Tone::primary : ViewTextLine::Tone::secondary, palette());
}

QSize ChipButton::sizeHint() const {
    QFontMetricsF metrics(titleFont());
    // Both sizes are rounded up so the title is never clipped; e.g. a 41.3-point advance with an
    // inset of 8 gives 42 + 16 = 58 points.
    return QSize(int(std::ceil(metrics.horizontalAdvance(title_))) + 2 * horizontalInset,
                 int(std::ceil(metrics.height())) + 2 * verticalInset);
}

void ChipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF bounds = rect();
    // A capsule: ends of half the height, round all the way.
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, fillColour());
    painter.setFont(titleFont());
    painter.setPen(titleColour());
    // No Qt::TextShowMnemonic flag is passed, so an ampersand in the title is drawn as written.
    painter.drawText(bounds.adjusted(horizontalInset, 0, -horizontalInset, 0), Qt::AlignCenter, title_);
}

} // namespace ruvo
