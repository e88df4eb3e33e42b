/*
 * Tests how the widget picks its language and looks texts up. widgetLanguage uses the snapshot's
 * published language when it is one of the two known tags, matched with its exact case. Otherwise
 * it falls back to the system locale from LANG, where a Portuguese locale gives Portuguese and any
 * other gives English. uiText and uiFormat translate Portuguese keys to English and return the key
 * when no translation exists.
 */
#include "DesktopKit/UiText.h"
#include "Widget/WidgetLocalization.h"

#include "Support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace ruvo {
namespace {

TEST(WidgetLocalization, ShowsThePublishedLanguageElseTheSystems) {
    struct Case {
        std::optional<std::string> published;
        const char* system;
        Language expected;
    };
    // "fr" and "EN" are not recognised tags, so the system locale decides for them, as it does
    // when nothing was published.
    const Case cases[] = {
        {"en", "pt_BR.UTF-8", Language::english},
        {"pt-BR", "en_US.UTF-8", Language::portuguese},
        {std::nullopt, "pt_BR.UTF-8", Language::portuguese},
        {std::nullopt, "en_GB.UTF-8", Language::english},
        {std::nullopt, "de_DE.UTF-8", Language::english},
        {"fr", "pt_PT.UTF-8", Language::portuguese},
        {"EN", "pt_BR.UTF-8", Language::portuguese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.published.value_or("none") + " over " + c.system);
        // LANGUAGE, LC_ALL and LC_MESSAGES are cleared because any of them would override LANG.
        testing::ScopedEnvironment environment;
        environment.unset("LANGUAGE");
        environment.unset("LC_ALL");
        environment.unset("LC_MESSAGES");
        environment.set("LANG", c.system);
        WidgetSnapshot snapshot = WidgetSnapshot::empty();
        snapshot.language = c.published;
        EXPECT_EQ(widgetLanguage(snapshot), c.expected);
    }
}

TEST(WidgetLocalization, LooksTextsUpWithTheKeyAsFallback) {
    EXPECT_EQ(uiText("Ruvo está fechado", Language::english), "Ruvo is closed");
    EXPECT_EQ(uiText("Ruvo está fechado", Language::portuguese), "Ruvo está fechado");
    EXPECT_EQ(uiText("Sem tradução aqui", Language::english), "Sem tradução aqui");
    // The %lld placeholders are filled from the strings in order.
    EXPECT_EQ(uiFormat("Grupo · %lld de %lld", Language::english, {"2", "4"}), "Group · 2 of 4");
    // Every key of the widget's configuration has its English.
    for (const char* key :
         {"O que está rodando na sua máquina, com iniciar e parar.", "Ordem", "Ordenar por", "Tipo de processo",
          "Iniciados por último", "Iniciar ou parar item", "Iniciar", "Ruvo, com itens rodando", "Toque para abrir",
          "Reinstale o Ruvo", "Itens", "aguardando você"}) {
        // A key with an English text must come back changed; returning the key itself would mean
        // no translation.
        EXPECT_NE(Localization::text(key, Language::english), key) << key;
    }
}

} // namespace
} // namespace ruvo
