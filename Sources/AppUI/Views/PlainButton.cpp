#include "AppUI/Views/PlainButton.h"

#include "AppUI/Support/Look.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {
namespace {

constexpr double gap = 4;        // between the symbol and the label
constexpr double pressedDim = 0.55;

} // namespace

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainButton::setSymbol(std::string name, double pointSize, Symbols::Weight weight) {
    symbol_ = std::move(name);
    symbolSize_ = pointSize;
    symbolWeight_ = weight;
    updateGeometry();
    update();
}

void PlainButton::setLabel(const QString& label, double pixelSize, QFont::Weight weight) {
    if (label == label_ && pixelSize == labelSize_ && weight == labelWeight_) return;
    label_ = label;
    labelSize_ = pixelSize;
    labelWeight_ = weight;
    updateGeometry();
    update();
}

void PlainButton::setTone(Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    update();
}

void PlainButton::setFrameSize(QSize size) {
    frameSize_ = size;
    updateGeometry();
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

QColor PlainButton::red(const QPalette& palette) {
    bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

QColor PlainButton::colour() const {
    switch (tone_) {
    case Tone::primary: return Look::primary(palette());
    case Tone::secondary: return Look::secondary(palette());
    case Tone::tertiary: return Look::tertiary(palette());
    case Tone::accent: return Look::accent(palette());
    case Tone::red: return red(palette());
    }
    return Look::secondary(palette());
}

QFont PlainButton::labelFont() const { return Look::font(font(), labelSize_, labelWeight_); }

QSize PlainButton::contentSize() const {
    double width = 0, height = 0;
    if (!symbol_.empty()) {
        double side = Symbols::boxSide(symbolSize_);
        width = side;
        height = side;
    }
    if (!label_.isEmpty()) {
        QFontMetricsF metrics(labelFont());
        if (width > 0) width += gap;
        width += metrics.horizontalAdvance(label_);
        height = std::max(height, metrics.height());
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize PlainButton::sizeHint() const { return frameSize_.isValid() ? frameSize_ : contentSize(); }

bool PlainButton::hitButton(const QPoint& position) const { return opacity_ >= 0.5 && rect().contains(position); }

void PlainButton::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_ * (isDown() ? pressedDim : 1.0));
    QColor ink = colour();
    QSizeF content = contentSize();
    double x = (width() - content.width()) / 2;
    double middle = height() / 2.0;
    if (!symbol_.empty()) {
        double side = Symbols::boxSide(symbolSize_);
        QPointF centre(x + side / 2, middle);
        painter.save();
        painter.translate(centre);
        painter.rotate(rotation_);
        Symbols::Variant variant;
        variant.weight = symbolWeight_;
        Symbols::paint(painter, symbol_, QPointF(0, 0), symbolSize_, ink, variant);
        painter.restore();
        x += side + gap;
    }
    if (!label_.isEmpty()) {
        QFont font = labelFont();
        painter.setFont(font);
        painter.setPen(ink);
        QFontMetricsF metrics(font);
        double baseline = middle + (metrics.ascent() - metrics.descent()) / 2;
        painter.drawText(QPointF(x, baseline), label_);
    }
}

} // namespace ruvo
