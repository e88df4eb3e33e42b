#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace ruvo {

// The logo mark, with a dot in its hole while something runs. As an icon it is drawn at whatever size
// is asked for, in the palette's text colour; only the shape's alpha carries it.
namespace MarkPainter {

// The size the mark is laid out for, in device-independent pixels.
inline constexpr int size = 18;

QIcon icon(bool running);
// The mark's outline for a rectangle: the star grown by half its stroke with round joins, a round
// hole in the centre and, when running, the dot inside it.
QPainterPath shape(const QRectF& rect, bool running);
// Fills the shape with the painter's brush; a painter that is not painting draws nothing.
void draw(QPainter& painter, const QRectF& rect, bool running);

} // namespace MarkPainter

} // namespace ruvo
