#pragma once

#include "Widget/WidgetSymbol.h"

#include <QColor>

#include <string>
#include <string_view>

namespace ruvo {

// The category icon at the head of an item row, lit in its category's tint while the item runs.
class WidgetGlyph : public WidgetSymbol {
    Q_OBJECT

public:
    WidgetGlyph(std::string_view category, bool isRunning, QWidget* parent = nullptr);

    // The display rank of a category, lower first: "node" 0 up to "server" 4, anything else 99.
    static int rank(std::string_view category);
    // The category's symbol name, "circle.hexagongrid.fill" outside the table.
    static std::string_view symbol(std::string_view category);
    // The category's tint, the secondary colour outside the table.
    static QColor tint(std::string_view category);
    // Lit: the tint with a glow of it at 0.55; not lit: the secondary colour at 0.45 without glow.
    static Style styleFor(std::string_view category, bool isRunning);
};

} // namespace ruvo
