#pragma once

#include <QFont>

namespace ruvo {

namespace TextFont {

// `base` at a pixel size that keeps its fraction (10.5, 9.5) on a device of `logicalDpiY`: Qt's pixel
// sizes are whole numbers, a point size is not.
QFont sized(const QFont& base, double pixelSize, QFont::Weight weight, int logicalDpiY);

} // namespace TextFont

} // namespace ruvo
