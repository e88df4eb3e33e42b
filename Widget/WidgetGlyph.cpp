#include "Widget/WidgetGlyph.h"

#include "Drawing/LookColours.h"
#include "Widget/WidgetLook.h"

#include <array>

namespace ruvo {
namespace {

struct CategoryStyle {
    std::string_view category;
    std::string_view symbol;
    double red, green, blue;
};

// In rank order.
constexpr std::array<CategoryStyle, 5> table{{
    {"node", "leaf.fill", 0.42, 0.80, 0.47},
    {"docker", "shippingbox.fill", 0.35, 0.68, 0.95},
    {"kubernetes", "helm", 0.36, 0.78, 0.80},
    {"database", "cylinder.fill", 0.96, 0.66, 0.32},
    {"server", "dot.radiowaves.left.and.right", 0.55, 0.62, 0.98},
}};

const CategoryStyle* lookUp(std::string_view category) {
    for (const auto& entry : table) {
        if (entry.category == category) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

WidgetGlyph::WidgetGlyph(std::string_view category, bool isRunning, QWidget* parent)
    : WidgetSymbol(styleFor(category, isRunning), parent) {}

int WidgetGlyph::rank(std::string_view category) {
    const auto* entry = lookUp(category);
    return entry ? int(entry - table.data()) : 99;
}

std::string_view WidgetGlyph::symbol(std::string_view category) {
    const auto* entry = lookUp(category);
    return entry ? entry->symbol : "circle.hexagongrid.fill";
}

QColor WidgetGlyph::tint(std::string_view category) {
    const auto* entry = lookUp(category);
    if (!entry) {
        return WidgetLook::secondary();
    }
    return QColor::fromRgbF(float(entry->red), float(entry->green), float(entry->blue));
}

WidgetSymbol::Style WidgetGlyph::styleFor(std::string_view category, bool isRunning) {
    Style result;
    result.name = std::string(symbol(category));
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
