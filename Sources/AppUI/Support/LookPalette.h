#pragma once

#include <QColor>
#include <QPalette>

class QApplication;
class QObject;

namespace ruvo {

// The colours of disabled controls, the same in every view, menu and window of the application.
namespace LookPalette {

// The text of a disabled control: the palette's active text at half strength, legible on light and
// dark backgrounds and still unlike an enabled control's.
QColor disabledText(const QPalette& palette);

// The desktop's palette as the application uses it: disabled texts in `disabledText`, and no etched
// copy under them (styles draw one in the disabled group's light colour).
QPalette application(const QPalette& desktop);

// Installs `application` of the desktop's palette, and again whenever the desktop's palette changes,
// until the returned watch (the application's child) is deleted.
QObject* follow(QApplication& application);

} // namespace LookPalette

} // namespace ruvo
