#pragma once

#include <QFont>

namespace ruvo {

namespace TextFont {

// `base` at a point size for `pixelSize` on a device of `logicalDpiY`. Qt loads every font at a whole
// pixel size, so a fraction is rounded away when the text is drawn (11.5 is drawn at 12); `scaled`
// keeps it.
QFont sized(const QFont& base, double pixelSize, QFont::Weight weight, int logicalDpiY);

// A font for a pixel size that may have a fraction: `font` is `base` at the nearest whole pixel size, to
// be drawn under a painter scaled by `scale` (the size asked for over that whole one) and measured
// multiplied by it. Its strokes keep the weight that the whole sizes beside it are drawn with.
struct Scaled {
    QFont font;
    double scale = 1;
};

// The size is in device-independent pixels.
Scaled scaled(const QFont& base, double pixelSize, QFont::Weight weight);

} // namespace TextFont

} // namespace ruvo
