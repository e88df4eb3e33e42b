#include "AppUI/Views/SymbolLabel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ruvo {

SymbolLabel::SymbolLabel(const std::string& name, double pointSize, TextLine::Tone tone, Symbols::Weight weight,
                         QWidget* parent)
    : QWidget(parent), name_(name), pointSize_(pointSize), tone_(tone), weight_(weight) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolLabel::setName(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    update();
}

void SymbolLabel::setTone(TextLine::Tone tone) {
    if (tone == tone_) return;
    tone_ = tone;
    update();
}

void SymbolLabel::setColour(std::optional<QColor> colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void SymbolLabel::setFrameSide(int side) {
    frameSide_ = side;
    updateGeometry();
}

QColor SymbolLabel::colour() const { return colour_ ? *colour_ : TextLine::colour(tone_, palette()); }

QSize SymbolLabel::sizeHint() const {
    int side = std::max(frameSide_, int(std::ceil(Symbols::boxSide(pointSize_))));
    return {side, side};
}

void SymbolLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, name_, QRectF(rect()).center(), pointSize_, colour(),
                   Symbols::Variant{weight_, std::nullopt, false});
}

} // namespace ruvo
