/*
 * Paints a row's fill, cross-fading from the colour on screen at the last change to the new fill's
 * colour as fade_ runs from 0 to 1, and repaints the row on each step.
 */
#include "AppUI/Support/RowBackground.h"

#include <QPainter>
#include <QWidget>

namespace ruvo {

RowBackground::RowBackground(QWidget* row, AnimationTimeline& timeline)
    : QObject(row), row_(row), fade_(timeline, Look::highlightEasing(), Look::highlightDuration, row) {
    fade_.setStartValue(0.0);
    fade_.setEndValue(1.0);
    connect(&fade_, &TimelineAnimation::valueChanged, row_, [this] { row_->update(); });
}

QColor RowBackground::target(Look::RowFill fill) const { return Look::rowFillColour(fill, row_->palette(), linkTint_); }

double RowBackground::progress() const { return isChanging() ? fade_.currentValue() : 1.0; }

QColor RowBackground::colour() const { return Look::mix(previousColour_, target(fill_), progress()); }

void RowBackground::setFill(Look::RowFill fill, bool animated) {
    if (fill == fill_) return;
    // The mixed colour is captured before switching, so a change during a fade starts from what is
    // on screen.
    previousColour_ = colour();
    previousFill_ = fill_;
    fill_ = fill;
    fade_.stop();
    if (animated && row_->isVisible()) fade_.start();
    row_->update();
}

void RowBackground::setLinkTint(const QColor& tint) {
    if (tint == linkTint_) return;
    linkTint_ = tint;
    if (fill_ == Look::RowFill::linked) row_->update();
}

void RowBackground::paint(QPainter& painter, const QRectF& rect) const {
    double t = progress();
    // The outline fades in with t when entering the drop-target fill and out with 1 - t when
    // leaving it. For example, t 0.25 after leaving gives 0.75, drawn at opacity 0.45.
    double outline = fill_ == Look::RowFill::dropTarget ? t : previousFill_ == Look::RowFill::dropTarget ? 1 - t : 0;
    QColor outlineColour = Look::withOpacity(Look::accent(row_->palette()), 0.6 * outline);
    Look::paintRowBackground(painter, rect, colour(), outline > 0, outlineColour);
}

} // namespace ruvo
