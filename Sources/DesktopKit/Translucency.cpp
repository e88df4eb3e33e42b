/*
 * Sets a translucent background on the window only when the X11 display reports a compositor, and
 * returns that answer.
 */
#include "DesktopKit/Translucency.h"

#include "WindowSystem/X11Display.h"

#include <QWidget>

namespace ruvo::Translucency {

bool request(QWidget& window) {
    const bool translucent = X11Display::hasCompositor();
    if (translucent) window.setAttribute(Qt::WA_TranslucentBackground);
    return translucent;
}

} // namespace ruvo::Translucency
