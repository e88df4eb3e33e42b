/*
 * Derives the shared look's colours from a palette: the text shades are its window-text colour
 * with scaled alpha, and each hue picks its dark or light variant from the window colour's
 * lightness.
 */
#include "Drawing/LookColours.h"

#include <algorithm>

namespace ruvo::Look {

// Scales the colour's own alpha rather than replacing it, so alpha 0.8 at opacity 0.55 gives 0.44;
// the clamp keeps an opacity above 1 from pushing alpha past full.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(std::clamp(colour.alphaF() * opacity, 0.0, 1.0));
    return colour;
}

QColor mix(const QColor& from, const QColor& to, double t) {
    auto channel = [t](double a, double b) { return a + (b - a) * t; };
    double alpha = channel(from.alphaF(), to.alphaF());
    // With both ends fully transparent there is no alpha to divide by. Otherwise the premultiplied
    // channels are divided back by the mixed alpha, so transparent black to opaque white at t 0.5
    // gives white at alpha 0.5, not grey.
    if (alpha <= 0) return Qt::transparent;
    double r = channel(from.redF() * from.alphaF(), to.redF() * to.alphaF()) / alpha;
    double g = channel(from.greenF() * from.alphaF(), to.greenF() * to.alphaF()) / alpha;
    double b = channel(from.blueF() * from.alphaF(), to.blueF() * to.alphaF()) / alpha;
    return QColor::fromRgbF(float(std::clamp(r, 0.0, 1.0)), float(std::clamp(g, 0.0, 1.0)),
                            float(std::clamp(b, 0.0, 1.0)), float(alpha));
}

QColor primary(const QPalette& palette) { return palette.color(QPalette::WindowText); }
QColor secondary(const QPalette& palette) { return withOpacity(primary(palette), 0.55); }
QColor tertiary(const QPalette& palette) { return withOpacity(primary(palette), 0.25); }
QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

QColor orange(const QPalette& palette) { return isDark(palette) ? QColor(255, 159, 10) : QColor(255, 149, 0); }

QColor green(const QPalette& palette) { return isDark(palette) ? QColor(48, 209, 88) : QColor(52, 199, 89); }

QColor red(const QPalette& palette) { return isDark(palette) ? QColor(255, 69, 58) : QColor(255, 59, 48); }

} // namespace ruvo::Look
