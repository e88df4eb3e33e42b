/*
 * Gives the application model's row errors, section titles, group names and notices, as Portuguese
 * keys with English texts.
 */
#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// Row errors, section titles, group names and notices of the application model.
std::span<const LocalizedText> modelTexts() {
    // "Porta %@ ocupada por %@ (pid %@)" keeps its three %@ in the same order in English; "1
    // parado" and "%lld parados" are the one and many forms.
    static constexpr LocalizedText table[] = {
        {"Não foi possível iniciar", "Could not start"},
        {"Não foi possível parar", "Could not stop"},
        {"Não iniciou", "Did not start"},
        {"Porta %@ ocupada", "Port %@ in use"},
        {"Porta %@ ocupada por %@ (pid %@)", "Port %@ in use by %@ (pid %@)"},
        {"Bancos e serviços", "Databases & services"},
        {"Servidores", "Servers"},
        {"Outros", "Other"},
        {"Novo grupo", "New group"},
        {"Grupo", "Group"},
        {"1 parado", "1 stopped"},
        {"%lld parados", "%lld stopped"},
    };
    return table;
}

} // namespace ruvo::texts
