#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// The desktop widget: its description and configuration, the start/stop action, the status messages,
// the sections and the rows. Keys it shares with the popover ("Ruvo", "1 rodando", "%lld rodando",
// "Grupos", "Iniciar"), the item rows ("Iniciando…", "Parando…", "Parado") and the Claude views
// ("trabalhando", "precisa de aprovação", "Ruvo, com itens rodando") are listed there once.
std::span<const LocalizedText> widgetTexts() {
    static constexpr LocalizedText table[] = {
        {"O que está rodando na sua máquina, com iniciar e parar.",
         "What's running on your machine, with start and stop."},
        {"Ordem", "Order"},
        {"Ordenar por", "Sort by"},
        {"Tipo de processo", "Process type"},
        {"Iniciados por último", "Most recently started"},
        {"Iniciar ou parar item", "Start or stop item"},
        {"Item", "Item"},
        {"Nada rodando", "Nothing running"},
        {"Ruvo está fechado", "Ruvo is closed"},
        {"Toque para abrir", "Click to open"},
        {"Sem acesso aos dados", "No access to the data"},
        {"Reinstale o Ruvo", "Reinstall Ruvo"},
        {"Claude", "Claude"},
        {"Itens", "Items"},
        {"Grupo · %lld itens", "Group · %lld items"},
        {"Grupo · tudo rodando", "Group · all running"},
        {"Grupo · %lld de %lld", "Group · %lld of %lld"},
        {"aguardando você", "waiting for you"},
    };
    return table;
}

} // namespace ruvo::texts
