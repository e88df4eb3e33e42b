#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <string_view>
#include <vector>

class QPainter;

namespace ruvo {

// The project's icon set: every symbol name the views use, drawn from painter paths of our own, so
// no icon theme is needed. A symbol is drawn in one colour at a point size, centred on a point;
// the design box of 24 units is 1.3 times the point size, like a symbol font's glyph box.
// Unknown names draw nothing.
namespace Symbols {

enum class Weight { regular, medium, semibold, bold };

// How the variable layers of a symbol are drawn (the waves of "dot.radiowaves.left.and.right"):
// `variableValue` 0 lights none of them, 1 all; the unlit ones show faintly. With
// `variableLayersOnly` only the lit variable layers are drawn (a wave layer of a glyph).
struct Variant {
    Weight weight = Weight::regular;
    std::optional<double> variableValue;
    bool variableLayersOnly = false;
    bool operator==(const Variant&) const = default;
};

bool exists(std::string_view name);
std::vector<std::string_view> names();

// The side of the square that a symbol of `pointSize` occupies.
double boxSide(double pointSize);

void paint(QPainter& painter, std::string_view name, QPointF centre, double pointSize, const QColor& colour,
           const Variant& variant = {});

// The symbol in a transparent square image of side boxSide(pointSize), at `pixelRatio` device
// pixels per point; images are cached by their arguments. A null image for an unknown name.
QImage image(std::string_view name, double pointSize, const QColor& colour, double pixelRatio,
             const Variant& variant = {});

// An icon for buttons and menus: the symbol at 1x and 2x.
QIcon icon(std::string_view name, double pointSize, const QColor& colour, Weight weight = Weight::regular);

} // namespace Symbols

} // namespace ruvo
