/*
 * A frameless button painted by hand with a symbol, a title or both, in a tone colour or an
 * override colour. It can rotate its symbol and fade to an opacity that also decides whether it
 * takes clicks. sizeHint and paintEvent lay out the same way: the symbol first, a 4-point gap,
 * then the title. Its accessible name follows the title, or the tooltip's plain words when there
 * is no title, unless a different name has been set from outside.
 */
#include "AppUI/Views/PlainButton.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/Look.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {

namespace {
constexpr double symbolSpacing = 4;
}

PlainButton::PlainButton(const QString& title, const QFont& font, Tone tone, QWidget* parent)
    : QAbstractButton(parent), title_(title), font_(font), tone_(tone) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyAccessibleName();
}

void PlainButton::setSymbol(const std::string& name, double pointSize, Symbols::Weight weight) {
    // This setter has no equality check, so every call redoes the layout and repaints.
    symbol_ = name;
    symbolPointSize_ = pointSize;
    symbolWeight_ = weight;
    updateGeometry();
    update();
}

void PlainButton::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    applyAccessibleName();
    updateGeometry();
    update();
}

void PlainButton::setTone(Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    update();
}

void PlainButton::setLinkStyle(bool link) {
    // Link style sets the accent tone and a pointing cursor. Turning it off sets the primary tone,
    // replacing any tone set before.
    setTone(link ? Tone::accent : Tone::primary);
    if (link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void PlainButton::setColour(std::optional<QColor> colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void PlainButton::setRotation(double degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    update();
}

void PlainButton::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

bool PlainButton::hitButton(const QPoint& position) const {
    // A button below half opacity takes no clicks.
    return opacity_ >= 0.5 && QAbstractButton::hitButton(position);
}

// A symbol point size of zero or less falls back to the font's pixel size.
double PlainButton::symbolSize() const { return symbolPointSize_ > 0 ? symbolPointSize_ : font_.pixelSize(); }

QColor PlainButton::colour() const { return colour_ ? *colour_ : ViewTextLine::colour(tone_, palette()); }

QSize PlainButton::sizeHint() const {
    QFontMetricsF metrics(font_);
    double width = 0;
    double height = title_.isEmpty() ? 0 : metrics.height();
    if (!symbol_.empty()) {
        double side = Symbols::boxSide(symbolSize());
        // A symbol beside a title keeps to the text's line; alone it takes its box.
        width += title_.isEmpty() ? side : symbolSize() * 1.15;
        height = std::max(height, title_.isEmpty() ? side : 0.0);
        if (!title_.isEmpty()) width += symbolSpacing;
    }
    width += metrics.horizontalAdvance(title_);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PlainButton::applyAccessibleName() {
    // The name is replaced only while it still equals the last derived one, so a name set from
    // outside is kept. At first both are empty, so the first call sets it.
    if (accessibleName() != derivedName_) return;
    derivedName_ = title_.isEmpty() ? AccessibleText::plainWords(toolTip()) : title_;
    setAccessibleName(derivedName_);
}

bool PlainButton::event(QEvent* event) {
    // A changed tooltip can change the derived name when there is no title.
    if (event->type() == QEvent::ToolTipChange) applyAccessibleName();
    return QAbstractButton::event(event);
}

void PlainButton::paintEvent(QPaintEvent*) {
    // A fully faded button paints nothing.
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    QColor ink = colour();
    // The ink is dimmed while pressed, and dimmed again while disabled.
    if (isDown()) ink = Look::withOpacity(ink, 0.6);
    if (!isEnabled()) ink = Look::withOpacity(ink, 0.45);
    QRectF area = rect();
    double x = area.left();
    if (!symbol_.empty()) {
        // A symbol alone is centred across the whole width; beside a title it is centred in its
        // 1.15 × size slot.
        double width = title_.isEmpty() ? area.width() : symbolSize() * 1.15;
        QPointF centre(x + width / 2, area.center().y());
        painter.save();
        // The painter is moved to the symbol's centre before rotating, so the symbol turns in
        // place. save and restore keep the title unrotated.
        painter.translate(centre);
        painter.rotate(rotation_);
        Symbols::paint(painter, symbol_, QPointF(0, 0), symbolSize(), ink,
                       Symbols::Variant{symbolWeight_, std::nullopt, false});
        painter.restore();
        x += width + (title_.isEmpty() ? 0 : symbolSpacing);
    }
    if (!title_.isEmpty()) {
        painter.setFont(font_);
        painter.setPen(ink);
        // The title fills the rest of the width from the current x, vertically centred.
        painter.drawText(QRectF(x, area.top(), area.right() - x, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
    }
}

} // namespace ruvo
