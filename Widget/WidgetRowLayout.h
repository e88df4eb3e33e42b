#pragma once

class QWidget;

namespace ruvo {

// The common arrangement of item and group rows: the symbol, the title over the detail, a space of at
// least 4 points and the button at the end, centred vertically with 7 points between them.
namespace WidgetRowLayout {

inline constexpr int spacing = 7;

// `detail` may be null (a compact row).
void arrange(QWidget& row, QWidget& symbol, QWidget& title, QWidget* detail, QWidget& button);

} // namespace WidgetRowLayout

} // namespace ruvo
