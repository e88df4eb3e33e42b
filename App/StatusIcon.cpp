/*
 * Maps whether anything runs to the tray icon's image and to its localised tool-tip text.
 */
#include "App/StatusIcon.h"

#include "Drawing/MarkPainter.h"

namespace ruvo::StatusIcon {

QIcon image(bool running) { return MarkPainter::icon(running); }

std::string accessibilityDescription(bool running, Language language) {
    return running ? Localization::text("Ruvo, com itens rodando", language) : std::string("Ruvo");
}

} // namespace ruvo::StatusIcon
