#pragma once

#include <QString>

class QWidget;

namespace ruvo {

// For tests of the whole program on a desktop: with RUVO_WIDGET_REPORT_LAYOUT=1, the program prints
// every visible widget of its window after each entry is laid out, so a test can find a row's button
// on the screen. One line per widget on stdout, fields separated by tabs:
// "layout", class, name (a start/stop button's item or group id, else the object name), accessible name,
// text (a text line's, or the "text" property), x, y, width, height (screen coordinates); then "shown".
namespace WidgetLayoutReport {

bool isRequested();
// The lines for the window as it is now.
QString describe(const QWidget* window);
// Prints describe() once the pending layout and paint requests have run.
void scheduleAfterLayout(QWidget* window);

} // namespace WidgetLayoutReport

} // namespace ruvo
