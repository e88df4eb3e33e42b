#include "Drawing/TextFont.h"

namespace ruvo::TextFont {

QFont sized(const QFont& base, double pixelSize, QFont::Weight weight, int logicalDpiY) {
    QFont result = base;
    result.setPointSizeF(pixelSize * 72.0 / (logicalDpiY > 0 ? logicalDpiY : 96));
    result.setWeight(weight);
    return result;
}

} // namespace ruvo::TextFont
