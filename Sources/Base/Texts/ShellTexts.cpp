#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// The status item and its menu.
std::span<const LocalizedText> shellTexts() {
    static constexpr LocalizedText table[] = {
        {"Ruvo, com itens rodando", "Ruvo, with items running"},
        {"Sair do Ruvo", "Quit Ruvo"},
    };
    return table;
}

} // namespace ruvo::texts
