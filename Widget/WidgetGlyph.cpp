/*
 * Looks up a category's order, symbol and tint through CategoryLook, and turns them into the style
 * a WidgetSymbol is built with. The glyph is lit when its item runs and dimmed when it does not.
 */
#include "Widget/WidgetGlyph.h"

#include "DesktopKit/CategoryLook.h"
#include "Drawing/LookColours.h"
#include "Widget/WidgetLook.h"

namespace ruvo {

WidgetGlyph::WidgetGlyph(std::string_view category, bool isRunning, QWidget* parent)
    : WidgetSymbol(styleFor(category, isRunning), parent) {}

int WidgetGlyph::rank(std::string_view category) { return int(CategoryLook::ofItem(category).order); }

std::string_view WidgetGlyph::symbol(std::string_view category) { return CategoryLook::ofItem(category).symbol; }

QColor WidgetGlyph::tint(std::string_view category) {
    // The tint names a colour role, which is resolved against the widget's fixed dark palette
    // rather than the desktop's palette.
    return CategoryLook::colour(CategoryLook::ofItem(category).tint, WidgetLook::palette());
}

WidgetSymbol::Style WidgetGlyph::styleFor(std::string_view category, bool isRunning) {
    Style result;
    result.name = std::string(symbol(category));
    // Size and weight are fixed. A running glyph sets no opacity and a stopped one sets no shadow,
    // so each keeps whatever Style holds by default.
    result.pointSize = 12;
    result.weight = Symbols::Weight::medium;
    if (isRunning) {
        result.colour = tint(category);
        result.shadow = Look::withOpacity(tint(category), 0.55);
    } else {
        result.colour = WidgetLook::secondary();
        result.opacity = 0.45;
    }
    return result;
}

} // namespace ruvo
