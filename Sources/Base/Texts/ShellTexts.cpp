/*
 * Gives the status item's one text, its Portuguese key and English.
 */
#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// The status item.
std::span<const LocalizedText> shellTexts() {
    static constexpr LocalizedText table[] = {
        {"Ruvo, com itens rodando", "Ruvo, with items running"},
    };
    return table;
}

} // namespace ruvo::texts
