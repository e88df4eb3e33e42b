#pragma once

#include "SharedState/WidgetSnapshot.h"

#include <QColor>
#include <QRectF>

#include <vector>

class QPainter;

namespace ruvo {

// The widget's background: a dark glass whose coloured glows tell what runs and whether a Claude
// session waits for approval.
struct WidgetGlass {
    // Drawn only the first two: the first from the bottom-trailing corner, the second from the
    // bottom-leading one.
    std::vector<QColor> glows;

    // Orange once when a session needs approval, then the tint of every category that has a running
    // item, each once, by rank.
    static std::vector<QColor> glowsFor(const WidgetSnapshot& snapshot);

    // The gradient, the glows, the sheen and the border inside the rounded outline of `rect`.
    void paint(QPainter& painter, const QRectF& rect, double cornerRadius) const;
};

} // namespace ruvo
