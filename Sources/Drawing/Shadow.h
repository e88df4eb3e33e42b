#pragma once

#include <QColor>
#include <QImage>

namespace ruvo {

// Soft shadows and glows of drawn shapes.
namespace Shadow {

// The image's shape, grown by `margin` pixels on each side, blurred like a shadow of `radiusPixels`,
// in `colour` (its alpha ignored: the shape's alpha carries it).
QImage of(const QImage& source, const QColor& colour, double radiusPixels, int margin);

} // namespace Shadow

} // namespace ruvo
