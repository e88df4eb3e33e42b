#include "Drawing/TextFont.h"

#include <algorithm>
#include <cmath>

namespace ruvo::TextFont {

QFont sized(const QFont& base, double pixelSize, QFont::Weight weight, int logicalDpiY) {
    QFont result = base;
    result.setPointSizeF(pixelSize * 72.0 / (logicalDpiY > 0 ? logicalDpiY : 96));
    result.setWeight(weight);
    return result;
}

Scaled scaled(const QFont& base, double pixelSize, QFont::Weight weight) {
    // A font at a whole size scaled a little, not one at a multiple of the size scaled down: the font
    // engine darkens strokes by its own size, so a large one scaled down looks lighter.
    const int whole = std::max(1, int(std::lround(pixelSize)));
    Scaled result{base, pixelSize > 0 ? pixelSize / whole : 1};
    result.font.setPixelSize(whole);
    result.font.setWeight(weight);
    return result;
}

} // namespace ruvo::TextFont
