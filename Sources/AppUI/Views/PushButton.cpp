/*
 * Paints a fixed-size push button itself instead of through the style. setTitle keeps the raw
 * title and escapes it for QPushButton's text; sizeHint measures that title, and paintEvent draws
 * a drop shadow, a rounded bezel, a hairline edge and the centred title. fillColour and
 * titleColour choose colours from whether the button is the enabled default, whether it is
 * pressed, and whether the palette's window colour is dark.
 */
#include "AppUI/Views/PushButton.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Support/LookPalette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {
namespace {

constexpr double cornerRadius = 5;
constexpr double padding = 10; // on either side of the title
constexpr int leastWidth = 52;

// Dark when the window colour's lightness is below one half.
bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

} // namespace

PushButton::PushButton(const QString& title, QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTitle(title);
}

void PushButton::setTitle(const QString& title) {
    title_ = title;
    // The title is shown as it stands: an "&" is no mnemonic.
    setText(QString(title).replace("&", "&&"));
    // The width depends on the title, so the layout must ask for the size again.
    updateGeometry();
    update();
}

QFont PushButton::titleFont() const { return Look::font(*this, textSize); }

bool PushButton::showsAccent() const { return isDefault() && isEnabled(); }

QColor PushButton::fillColour() const {
    const QPalette& colours = palette();
    bool pressed = isDown();
    if (showsAccent()) {
        QColor accent = Look::accent(colours);
        // A pressed accent bezel is mixed 18% toward black.
        return pressed ? Look::mix(accent, Qt::black, 0.18) : accent;
    }
    // On a dark palette the bezel is the primary colour at 0.2 opacity, or 0.32 while pressed.
    if (isDark(colours)) return Look::withOpacity(Look::primary(colours), pressed ? 0.32 : 0.2);
    return pressed ? QColor(0xe4, 0xe4, 0xe6) : QColor(Qt::white);
}

QColor PushButton::titleColour() const {
    if (showsAccent()) return Qt::white;
    return isEnabled() ? Look::primary(palette()) : LookPalette::disabledText(palette());
}

QSize PushButton::sizeHint() const {
    double width = QFontMetricsF(titleFont()).horizontalAdvance(title_) + 2 * padding;
    // A title 20 wide gives 20 + 2 × 10 = 40, raised to the least width of 52; the height is
    // always 20.
    return QSize(std::max(leastWidth, int(std::ceil(width))), height);
}

void PushButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    bool dark = isDark(colours);
    // The bezel stands one pixel above the bottom, where its shadow falls.
    QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    QPainterPath shape;
    shape.addRoundedRect(bezel, cornerRadius, cornerRadius);
    // The shadow is the same shape one pixel lower; a plain bezel on a dark palette gets none.
    if (!dark || showsAccent()) painter.fillPath(shape.translated(0, 1), QColor(0, 0, 0, dark ? 60 : 22));
    painter.fillPath(shape, fillColour());
    if (!showsAccent()) {
        // A hairline edge keeps a plain bezel apart from the card behind it.
        painter.setPen(QPen(Look::withOpacity(Look::primary(colours), dark ? 0.1 : 0.14), 1));
        painter.drawPath(shape);
    }
    painter.setFont(titleFont());
    painter.setPen(titleColour());
    painter.drawText(bezel, Qt::AlignCenter | Qt::TextSingleLine, title_);
}

} // namespace ruvo
