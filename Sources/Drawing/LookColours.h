#pragma once

#include <QColor>
#include <QPalette>

namespace ruvo {

// The colours of the shared look, from a palette so that light and dark follow it.
namespace Look {

// Text colours: the palette's text colour at full, about half and about a quarter opacity.
QColor primary(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
// The palette's highlight.
QColor accent(const QPalette& palette);
// Whether the palette is a dark look: its window colour is darker than middle grey.
bool isDark(const QPalette& palette);
// The system orange, green and red, a little brighter on dark backgrounds.
QColor orange(const QPalette& palette);
QColor green(const QPalette& palette);
QColor red(const QPalette& palette);
QColor withOpacity(QColor colour, double opacity);
// The colour `t` of the way from `from` to `to`, mixed in premultiplied form so that a fade from
// transparent does not pass through black.
QColor mix(const QColor& from, const QColor& to, double t);

} // namespace Look

} // namespace ruvo
