#pragma once

#include <QString>

#include <vector>

class QFontMetricsF;
class QPainter;
class QRectF;

namespace ruvo {

// Text with monospaced digits: each digit takes the advance of the font's widest digit, as tabular figures
// would (Qt 6.4 cannot ask the font for its tabular figures).
namespace TabularDigits {

// The text cut into stretches of digits and stretches without, in order.
std::vector<QString> runs(const QString& text);
double width(const QFontMetricsF& metrics, const QString& text);
// Drawn in the painter's font from `left`, centred vertically in `line`.
void draw(QPainter& painter, double left, const QRectF& line, const QString& text);

} // namespace TabularDigits

} // namespace ruvo
