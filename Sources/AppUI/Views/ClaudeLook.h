#pragma once

#include "Base/Localization.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace ruvo {

// What the Claude views draw with beyond the shared look: the Claude tint, the system's orange and green, and text at
// the fractional sizes of the usage bar and the legend.
namespace ClaudeLook {

// The tint of the Claude category's style (the fallback style's when it has none).
QColor tint(const QPalette& palette, Language language);
// The system orange and green, a little brighter on dark backgrounds.
QColor orange(const QPalette& palette);
QColor green(const QPalette& palette);
// A tooltip that shows `text` as it stands: Qt reads tooltips that look like markup as rich text.
QString plainToolTip(const QString& text);
// The widget's font at a pixel size that may have a fraction (10.5, 9.5).
QFont font(const QWidget& widget, double pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace ClaudeLook

} // namespace ruvo
