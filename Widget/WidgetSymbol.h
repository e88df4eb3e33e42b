#pragma once

#include "Drawing/Symbols.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace ruvo {

class WidgetMotion;

// One symbol of the icon set in a frame 16 points wide, in a colour at an opacity, with an optional
// glow (a shadow of radius 3 without offset).
class WidgetSymbol : public QWidget {
    Q_OBJECT

public:
    struct Style {
        std::string name;
        double pointSize = 11;
        Symbols::Weight weight = Symbols::Weight::medium;
        QColor colour;
        double opacity = 1;
        std::optional<QColor> shadow; // the shadow's colour with its opacity
        bool operator==(const Style&) const = default;
    };

    static constexpr double frameWidth = 16;
    static constexpr double shadowRadius = 3;

    explicit WidgetSymbol(Style style, QWidget* parent = nullptr);

    const Style& style() const { return style_; }
    void setStyle(Style style);
    // The change from the symbol shown before, with the replace effect, while the symbol is on screen;
    // only a change of symbol plays.
    void replaceFrom(Style previous);
    bool isReplacing() const;
    const Style& previousStyle() const { return previous_; }

    // Paints a style centred on `centre`.
    static void paint(QPainter& painter, const Style& style, QPointF centre);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style style_;
    Style previous_;
    WidgetMotion* motion_;
};

} // namespace ruvo
