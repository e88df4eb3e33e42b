#pragma once

#include "Base/Localization.h"

#include <QIcon>
#include <QPainterPath>
#include <QRectF>

#include <string>

class QPainter;

namespace ruvo {

// The status item's image: the logo mark, with a dot in its hole while something runs. Drawn at
// whatever size the tray asks for, in the palette's text colour; only the shape's alpha carries it.
namespace StatusIcon {

// The size the mark is laid out for, in device-independent pixels.
inline constexpr int size = 18;

QIcon image(bool running);
// The mark's outline for a rectangle: the star grown by half its stroke with round joins, a round
// hole in the centre and, when running, the dot inside it.
QPainterPath shape(const QRectF& rect, bool running);
// Fills the shape with the painter's brush; a painter that is not painting draws nothing.
void draw(QPainter& painter, const QRectF& rect, bool running);
// What the tray shows as the icon's description (its tool tip).
std::string accessibilityDescription(bool running, Language language);

} // namespace StatusIcon

} // namespace ruvo
