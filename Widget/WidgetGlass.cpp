/*
 * Paints the widget's dark rounded background and chooses the colours of its glows from a
 * snapshot. glowsFor builds the list: orange first when any session needs approval, then the tints
 * of the categories of running items. paint draws the glows member in layers, all clipped to the
 * rounded outline: a dark vertical gradient, up to two radial glows from the bottom corners, a
 * faint white sheen from the top-leading corner, and a fading border. Leading and trailing follow
 * the painter's layout direction.
 */
#include "Widget/WidgetGlass.h"

#include "Drawing/LookColours.h"
#include "Widget/WidgetGlyph.h"
#include "Widget/WidgetLook.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <string>

namespace ruvo {
namespace {

// A radial gradient from `colour` to the same colour fully transparent, so the fade passes no grey.
QRadialGradient fade(QPointF centre, double radius, const QColor& colour) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, Look::withOpacity(colour, 0));
    return gradient;
}

} // namespace

std::vector<QColor> WidgetGlass::glowsFor(const WidgetSnapshot& snapshot) {
    std::vector<QColor> result;
    // Only one orange glow is added, however many sessions are waiting.
    bool waiting = std::any_of(snapshot.sessions.begin(), snapshot.sessions.end(), [](const WidgetSession& session) {
        return session.state == WidgetSession::State::needsApproval;
    });
    if (waiting) {
        result.push_back(WidgetLook::orange());
    }
    std::vector<std::string> categories;
    for (const auto& item : snapshot.items) {
        // Collects the distinct categories of running items in first-seen order; stopped items add
        // nothing.
        if (item.isRunning && std::find(categories.begin(), categories.end(), item.category) == categories.end()) {
            categories.push_back(item.category);
        }
    }
    // The sort is stable, so categories of equal rank keep their first-seen order.
    std::stable_sort(categories.begin(), categories.end(), [](const std::string& a, const std::string& b) {
        return WidgetGlyph::rank(a) < WidgetGlyph::rank(b);
    });
    for (const auto& category : categories) {
        result.push_back(WidgetGlyph::tint(category));
    }
    return result;
}

void WidgetGlass::paint(QPainter& painter, const QRectF& rect, double cornerRadius) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(rect, cornerRadius, cornerRadius);
    // IntersectClip narrows any clip the caller already set; the restore at the end undoes it.
    painter.setClipPath(outline, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);

    QLinearGradient base(rect.topLeft(), rect.bottomLeft());
    base.setColorAt(0, QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    base.setColorAt(1, QColor::fromRgbF(0.05f, 0.05f, 0.05f));
    painter.fillRect(rect, base);

    const bool rightToLeft = painter.layoutDirection() == Qt::RightToLeft;
    const QPointF trailing = rightToLeft ? rect.bottomLeft() : rect.bottomRight();
    const QPointF leading = rightToLeft ? rect.bottomRight() : rect.bottomLeft();
    if (!glows.empty()) {
        // With glowsFor's list, orange takes this place whenever a session waits. It is drawn at
        // 34% opacity with radius 190; the second colour is drawn at 25% with radius 280, and any
        // later colours are not drawn.
        painter.fillRect(rect, fade(trailing, 190, Look::withOpacity(glows[0], 0.34)));
    }
    if (glows.size() > 1) {
        painter.fillRect(rect, fade(leading, 280, Look::withOpacity(glows[1], 0.25)));
    }
    const QPointF topLeading = rightToLeft ? rect.topRight() : rect.topLeft();
    painter.fillRect(rect, fade(topLeading, 220, QColor::fromRgbF(1, 1, 1, 0.10f)));

    QLinearGradient border(rect.topLeft(), rect.bottomLeft());
    border.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.18f));
    border.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.03f));
    // A half-pixel inset keeps the 1-pixel pen inside the clip; the corner radius shrinks by the
    // same half, but never below zero.
    QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(border), 1));
    painter.drawRoundedRect(inner, std::max(0.0, cornerRadius - 0.5), std::max(0.0, cornerRadius - 0.5));
    painter.restore();
}

} // namespace ruvo
