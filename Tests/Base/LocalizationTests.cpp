/*
 * Checks the Localization table and its helpers. Each entry has a key, an English text and a
 * Portuguese override that is empty unless needed, in which case the key itself is shown in
 * Portuguese. text looks an entry up by language and falls back to the key, substitute fills
 * placeholders in order, and format does both. Placeholders are compared between the key and each
 * translation so that one argument list fits all of them.
 */
#include "Base/Localization.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>
#include <vector>

namespace ruvo {
namespace {

TEST(Localization, EveryKeyHasAnEnglishTextWithTheSamePlaceholders) {
    auto entries = Localization::entries();
    ASSERT_FALSE(entries.empty());
    std::set<std::string_view> keys;
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(entry.key));
        EXPECT_FALSE(entry.key.empty());
        EXPECT_FALSE(entry.english.empty());
        // insert reports false in second when the key is already in the set.
        EXPECT_TRUE(keys.insert(entry.key).second) << "listed twice";
        // The English text must carry the same placeholders as its key, in the same order.
        EXPECT_EQ(Localization::placeholders(entry.key), Localization::placeholders(entry.english));
    }
}

TEST(Localization, LooksUpByLanguageAndFallsBackToTheKey) {
    EXPECT_EQ(Localization::text("Não iniciou", Language::portuguese), "Não iniciou");
    EXPECT_EQ(Localization::text("Não iniciou", Language::english), "Did not start");
    // A key missing from the table comes back unchanged in any language.
    EXPECT_EQ(Localization::text("Texto que não existe", Language::english), "Texto que não existe");
    EXPECT_EQ(Localization::format("Porta %@ ocupada por %@ (pid %@)", Language::english, {"3000", "node", "42"}),
              "Port 3000 in use by node (pid 42)");
    // %lld is filled from a string argument, just like %@.
    EXPECT_EQ(Localization::format("%lld parados", Language::portuguese, {"3"}), "3 parados");
}

TEST(Localization, KeysThatNameMacKeysOrPlacesShowTheLinuxCounterpartInPortuguese) {
    const std::string_view macWords[] = {"⌥", "⌘", "Dock", "macOS", "Finder", "Ajustes do Sistema"};
    auto namesMac = [&](std::string_view text) {
        return std::any_of(std::begin(macWords), std::end(macWords),
                           [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
    };
    int found = 0;
    for (const auto& entry : Localization::entries()) {
        SCOPED_TRACE(std::string(entry.key));
        std::string portuguese = Localization::text(entry.key, Language::portuguese);
        std::string english = Localization::text(entry.key, Language::english);
        EXPECT_FALSE(namesMac(portuguese));
        EXPECT_FALSE(namesMac(english));
        // A key that contains a word from macWords must have a Portuguese override free of those
        // words, with the same placeholders as the key.
        if (namesMac(entry.key)) {
            ++found;
            EXPECT_EQ(Localization::placeholders(entry.key), Localization::placeholders(portuguese));
        } else {
            EXPECT_TRUE(entry.portuguese.empty()) << "every other text shows as its key";
        }
    }
    // At least six such keys exist, so the loop cannot pass by finding none.
    EXPECT_GE(found, 6);
    EXPECT_EQ(Localization::text("Mostrar ícone no Dock", Language::portuguese), "Mostrar na barra de tarefas");
    EXPECT_EQ(Localization::text("Segure ⌥ para forçar o encerramento", Language::portuguese),
              "Segure Alt para forçar o encerramento");
    EXPECT_EQ(Localization::format("Não foi possível alterar: %@", Language::portuguese, {"x"}),
              "Não foi possível alterar: x");
}

TEST(Localization, SubstitutesInOrderAndNeverReadsArgumentsAsFormats) {
    struct Case {
        std::string format;
        std::vector<std::string> arguments;
        std::string expected;
    };
    // Placeholders take arguments in order and insert them literally, so an argument "%@" stays as
    // text, and %% yields a single %. A missing argument becomes empty and extra ones are ignored,
    // while an unknown %d or a trailing % stays as written.
    const Case cases[] = {
        {"Porta %@ ocupada", {"8080"}, "Porta 8080 ocupada"},
        {"%@ e %lld", {"a", "7"}, "a e 7"},
        {"%lld%%", {"50"}, "50%"},
        {"%@ %@", {"%@", "%lld"}, "%@ %lld"},
        {"falta %@ e %@", {"um"}, "falta um e "},
        {"sem marcas", {"sobra"}, "sem marcas"},
        {"%d fica", {}, "%d fica"},
        {"termina em %", {}, "termina em %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Localization::substitute(c.format, c.arguments), c.expected);
    }
}

TEST(Localization, FindsPlaceholdersInOrder) {
    using Found = std::vector<std::string_view>;
    EXPECT_EQ(Localization::placeholders("Porta %@ ocupada por %@ (pid %@)"), (Found{"%@", "%@", "%@"}));
    // %% is an escaped percent sign, not a placeholder, so it is not listed.
    EXPECT_EQ(Localization::placeholders("%lld de %@, 100%%"), (Found{"%lld", "%@"}));
    EXPECT_EQ(Localization::placeholders("nenhum"), Found{});
}

} // namespace
} // namespace ruvo
