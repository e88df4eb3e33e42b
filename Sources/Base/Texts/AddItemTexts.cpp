/*
 * Gives the add-item panel's texts, each a Portuguese key paired with its English text.
 */
#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// The add-item panel.
std::span<const LocalizedText> addItemTexts() {
    static constexpr LocalizedText table[] = {
        {"Comando (npm run dev, python -m http.server …)", "Command (npm run dev, python -m http.server …)"},
        {"Escolher…", "Choose…"},
        {"Scripts", "Scripts"},
        {"Categoria", "Category"},
        {"Nenhum", "None"},
        {"Nome do grupo", "Group name"},
        {"Fica fixado na lista, mesmo parado.", "Stays pinned in the list, even when stopped."},
        {"Salvar", "Save"},
        {"Salvar e iniciar", "Save and Start"},
    };
    // The table is static constexpr, so the span returned stays valid for the whole run of the
    // program.
    return table;
}

} // namespace ruvo::texts
