/*
 * Gives the texts of item rows, group rows and the suggestion bar, each a Portuguese key with its
 * English text and, for a few, a third text.
 */
#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// Item rows with their error line, menu, rename field and detail panel; group rows; the suggestion bar.
std::span<const LocalizedText> itemViewTexts() {
    // The entry with three texts keys on "⌥" while its English and third texts say "Alt", so the
    // third is the Portuguese wording that matches the English rather than the key. "Você roda "
    // and " com frequência" keep their edge spaces in both languages. Counts come in separate
    // forms, such as "1 item · parado" against "%lld itens · parados". "—" and "%@ · %@" map to
    // themselves.
    static constexpr LocalizedText table[] = {
        {"Iniciando…", "Starting…"},
        {"Parando…", "Stopping…"},
        {"Parado", "Stopped"},
        {"Iniciar", "Start"},
        {"Parar", "Stop"},
        {"Forçar encerramento", "Force Quit"},
        {"Parar · segure ⌥ para forçar", "Stop · hold Alt to force", "Parar · segure Alt para forçar"},
        {"Forçar agora", "Force now"},
        {"Fixado", "Pinned"},
        {"Iniciado pela sessão “%@”", "Started by the session “%@”"},
        {"Ver processo", "Show process"},
        {"Ver log", "Show log"},
        {"Dispensar", "Dismiss"},
        {"Desafixar", "Unpin"},
        {"Fixar na lista", "Pin to List"},
        {"Renomear…", "Rename…"},
        {"Adicionar ao grupo", "Add to Group"},
        {"Novo grupo…", "New Group…"},
        {"Remover da lista", "Remove from List"},
        {"Nome", "Name"},
        {"Comando", "Command"},
        {"PID", "PID"},
        {"%@ · %lld processos", "%@ · %lld processes"},
        {"Porta", "Port"},
        {"Portas", "Ports"},
        {"Ativo há", "Up for"},
        {"CPU · Mem", "CPU · Mem"},
        {"—", "—"},
        {"%@ · %@", "%@ · %@"},
        {"Navegador", "Browser"},
        {"Copiar", "Copy"},
        {"%lld de %lld · alterando…", "%lld of %lld · changing…"},
        {"1 item · parado", "1 item · stopped"},
        {"%lld itens · parados", "%lld items · stopped"},
        {"%lld de %lld rodando", "%lld of %lld running"},
        {"rodando", "running"},
        {"todos os %lld rodando", "all %lld running"},
        {"Arraste itens para cá, ou use o menu de contexto de cada linha.",
         "Drag items here, or use the context menu of each row."},
        {"Excluir grupo", "Delete Group"},
        {"Mover para cima", "Move Up"},
        {"Mover para baixo", "Move Down"},
        {"Remover do grupo", "Remove from Group"},
        {"Você roda ", "You run "},
        {" com frequência", " often"},
        {"Fixar", "Pin"},
    };
    // The span points into static storage and stays valid for the program's life.
    return table;
}

} // namespace ruvo::texts
