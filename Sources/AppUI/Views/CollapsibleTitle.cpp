/*
 * Paints a section's title as a flat button: the caption, a chevron that turns between 0 and 90
 * degrees, and a summary that fades in beside it. setCollapsed and setHovering only set targets on
 * three animated values that share the environment's timeline; every step of them repaints, and
 * when the summary's fade settles the geometry is asked for again. The tooltip and accessible name
 * are rebuilt from the collapsed flag, the title and the summary whenever those change.
 */
#include "AppUI/Views/CollapsibleTitle.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/Transition.h"
#include "DesktopKit/UiText.h"
#include "Drawing/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {
namespace {

constexpr double chevronSize = 8;

QFont captionFont(const QFont& base) { return Look::font(base, Look::TextStyle::sectionTitle); }

} // namespace

CollapsibleTitle::CollapsibleTitle(Language language, const ViewEnvironment& environment, QWidget* parent)
    : QAbstractButton(parent), language_(language), environment_(environment),
      chevronAngle_(environment.timeline(), this, 90), chevronOpacity_(environment.timeline(), this, 0),
      summaryOpacity_(environment.timeline(), this, 0) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (AnimatedValue* value : {&chevronAngle_, &chevronOpacity_, &summaryOpacity_})
        connect(value, &AnimatedValue::valueChanged, this, [this] { update(); });
    // The summary's width counts in sizeHint, so the layout is asked again once its fade ends.
    connect(&summaryOpacity_, &AnimatedValue::settled, this, [this] { updateGeometry(); });
    applyTips();
}

void CollapsibleTitle::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    applyAccessibleName();
    updateGeometry();
    update();
}

void CollapsibleTitle::setSummary(const QString& summary) {
    if (summary == summary_) return;
    summary_ = summary;
    applyAccessibleName();
    updateGeometry();
    update();
}

AnimatedValue::Motion CollapsibleTitle::motion(bool animated, AnimatedValue::Motion wanted) const {
    // Either the caller or the environment's check can turn a motion into an immediate jump.
    if (!animated || !Transition::animates(this, environment_)) return AnimatedValue::Motion::immediate;
    return wanted;
}

void CollapsibleTitle::setCollapsed(bool collapsed, bool animated) {
    // Returns only when the flag and the chevron's target both already match, e.g. open with the
    // target at 90.
    if (collapsed == collapsed_ && chevronAngle_.target() == (collapsed ? 0 : 90)) return;
    collapsed_ = collapsed;
    auto move = motion(animated, AnimatedValue::Motion::spring);
    chevronAngle_.moveTo(collapsed ? 0 : 90, move);
    // The chevron stays visible while collapsed, and while open only under the pointer.
    chevronOpacity_.moveTo(collapsed || hovering_ ? 1 : 0, move);
    summaryOpacity_.moveTo(collapsed ? 1 : 0, move);
    applyTips();
    applyAccessibleName();
    updateGeometry();
    update();
}

void CollapsibleTitle::setHovering(bool hovering, bool animated) {
    hovering_ = hovering;
    // No early return: every call moves the opacity, with the quicker highlight motion.
    chevronOpacity_.moveTo(collapsed_ || hovering_ ? 1 : 0, motion(animated, AnimatedValue::Motion::highlight));
}

// The summary counts while the section is collapsed, as it is shown only then.
void CollapsibleTitle::applyAccessibleName() {
    bool summarised = collapsed_ && !summary_.isEmpty();
    setAccessibleName(summarised ? title_ + QStringLiteral(" \u00b7 ") + summary_ : title_);
}

void CollapsibleTitle::applyTips() { setToolTip(uiText(collapsed_ ? "Mostrar" : "Recolher", language_)); }

QSize CollapsibleTitle::sizeHint() const {
    QFontMetricsF metrics(captionFont(font()));
    QMargins margins = captionMargins();
    // The chevron's box is always counted, even while it is invisible, so hovering never changes
    // the width.
    double width = metrics.horizontalAdvance(title_) + captionSpacing + Symbols::boxSide(chevronSize);
    if (showsSummary() && !summary_.isEmpty()) width += captionSpacing + metrics.horizontalAdvance(summary_);
    double height = std::max(metrics.height(), Symbols::boxSide(chevronSize));
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(height)) + margins.top() + margins.bottom());
}

void CollapsibleTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = captionFont(this->font());
    QFontMetricsF metrics(font);
    QRectF area = QRectF(rect()).marginsRemoved(captionMargins());
    double middle = area.center().y();
    // Centres the span between ascent and descent on the middle line, so the text sits level with
    // the chevron.
    double baseline = middle + (metrics.ascent() - metrics.descent()) / 2;
    painter.setFont(font);
    double x = area.left();

    painter.setPen(Look::tertiary(palette()));
    painter.drawText(QPointF(x, baseline), title_);
    x += metrics.horizontalAdvance(title_) + captionSpacing;

    double side = Symbols::boxSide(chevronSize);
    painter.save();
    painter.setOpacity(chevronOpacity_.value());
    // Rotates about the chevron's centre: at 0 degrees it points right (collapsed), at 90 it
    // points down.
    painter.translate(x + side / 2, middle);
    painter.rotate(chevronAngle_.value());
    Symbols::Variant bold;
    bold.weight = Symbols::Weight::bold;
    Symbols::paint(painter, "chevron.right", QPointF(0, 0), chevronSize, Look::tertiary(palette()), bold);
    painter.restore();
    x += side + captionSpacing;

    if (showsSummary() && !summary_.isEmpty()) {
        // Painted last, so the changed opacity needs no restore.
        painter.setOpacity(summaryOpacity_.value());
        painter.setPen(ViewTextLine::colour(ViewTextLine::Tone::quaternary, palette()));
        painter.drawText(QPointF(x, baseline), summary_);
    }
}

} // namespace ruvo
