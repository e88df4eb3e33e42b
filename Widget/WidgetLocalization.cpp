/*
 * Maps the snapshot's published language code to a Language, using the system language for an
 * empty or unknown code.
 */
#include "Widget/WidgetLocalization.h"

namespace ruvo {

Language widgetLanguage(const WidgetSnapshot& snapshot) {
    if (snapshot.language == "en") {
        return Language::english;
    }
    if (snapshot.language == "pt-BR") {
        return Language::portuguese;
    }
    return Localization::systemLanguage();
}

} // namespace ruvo
