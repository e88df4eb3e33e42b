/*
 * Gives the popover's texts, from its header and menu to the undo bar and the Claude column, as
 * Portuguese keys with English texts.
 */
#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// The popover: its header and menu, the process and group sections, the new-group card, the undo bar
// and the Claude session column.
std::span<const LocalizedText> popoverTexts() {
    static constexpr LocalizedText table[] = {
        {"Ruvo", "Ruvo"},
        {"nada rodando", "nothing running"},
        {"1 rodando", "1 running"},
        {"%lld rodando", "%lld running"},
        {"1 sessão", "1 session"},
        {"%lld sessões", "%lld sessions"},
        {"Adicionar item…  %@", "Add item…  %@"},
        {"Iniciar tudo", "Start all"},
        {"Parar tudo", "Stop all"},
        {"Forçar encerramento de tudo", "Force quit all"},
        {"Mostrar ícone no Dock", "Show in taskbar", "Mostrar na barra de tarefas"},
        {"Ajustes…", "Settings…"},
        {"Sair do Ruvo", "Quit Ruvo"},
        {"Nada rodando por aqui", "Nothing running here"},
        {"Dev servers, containers e bancos aparecem\nsozinhos assim que começam a rodar.",
         "Dev servers, containers and databases show up\non their own as soon as they start running."},
        {"Claude · ativas", "Claude · active"},
        {"Recentes", "Recent"},
        {"Claude · recentes", "Claude · recent"},
        {"Iniciar todos", "Start all"},
        {"Parar todos", "Stop all"},
        {"Forçar todos", "Force all"},
        {"Segure ⌥ para forçar o encerramento", "Hold Alt to force quit", "Segure Alt para forçar o encerramento"},
        {"%lld · %lld rodando", "%lld · %lld running"},
        {"Mostrar", "Show"},
        {"Recolher", "Collapse"},
        {"Grupos", "Groups"},
        {"arraste um item sobre outro", "drag one item onto another"},
        {"Cancelar", "Cancel"},
        {"Escolha o que entra no grupo", "Choose what goes into the group"},
        {"Criar grupo", "Create group"},
        {"Ordem de início", "Start order"},
        {"Desfazer", "Undo"},
        // The name of the header's menu button, which shows only an ellipsis.
        {"Mais", "More"},
    };
    // Static storage keeps the table alive, so the span never outlives its data.
    return table;
}

} // namespace ruvo::texts
