/*
 * Provides the widget's fixed dark palette and the colours and fonts derived from it. This keeps
 * the widget's drawing independent of the desktop's colour scheme.
 */
#include "Widget/WidgetLook.h"

#include "Drawing/LookColours.h"

#include <QWidget>

namespace ruvo::WidgetLook {

const QPalette& palette() {
    // Built once, on the first call, by a function-local static; every later call returns that
    // same palette.
    static const QPalette dark = [] {
        QPalette p;
        const QColor window(0x1f, 0x1f, 0x21);
        const QColor text(255, 255, 255, 230);
        // All three groups get identical colours, so an inactive or disabled widget looks the same
        // as an active one.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(group, QPalette::Window, window);
            p.setColor(group, QPalette::WindowText, text);
            p.setColor(group, QPalette::Text, text);
            p.setColor(group, QPalette::ButtonText, text);
            p.setColor(group, QPalette::Base, window);
            p.setColor(group, QPalette::Button, window);
            // Highlight and HighlightedText are the only roles not set to the shared window or
            // text colour.
            p.setColor(group, QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
            p.setColor(group, QPalette::HighlightedText, Qt::white);
        }
        return p;
    }();
    return dark;
}

QColor primary() { return Look::primary(palette()); }
QColor secondary() { return Look::secondary(palette()); }
QColor tertiary() { return Look::tertiary(palette()); }
QColor accent() { return Look::accent(palette()); }
QColor orange() { return Look::orange(palette()); }

TextFont::Scaled font(const QWidget& widget, double pixelSize, QFont::Weight weight) {
    // Starts from the widget's current font rather than the application font.
    return TextFont::scaled(widget.font(), pixelSize, weight);
}

} // namespace ruvo::WidgetLook
