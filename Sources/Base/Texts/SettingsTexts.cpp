/*
 * Gives the texts of the settings window and the tray icon's quick-action menu, as Portuguese keys
 * with English texts and, where the key speaks of macOS, a third text.
 */
#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// The settings window and the quick-action menu of the tray icon.
std::span<const LocalizedText> settingsTexts() {
    // Several keys name macOS things (the Dock, ⌥, macOS, Ajustes do Sistema › Geral › Itens de
    // Início), while the English describes the tray, the taskbar, Alt and "the system's settings";
    // the third text of those entries is the Portuguese matching that English. Long keys are split
    // over adjacent string literals, which the compiler joins into one, so the key is the whole
    // joined text, spaces at the breaks included. The autostart errors each stand as a full
    // sentence, and "Não foi possível alterar: %@" takes one of them or another message through
    // its %@. "%lld s" is a count of seconds for the force-quit delay.
    static constexpr LocalizedText table[] = {
        {"Ajustes do Ruvo", "Ruvo Settings"},
        {"Abrir ao iniciar sessão", "Open at login"},
        {"No Dock, clicar no ícone abre a lista e o botão direito mostra grupos e ações rápidas.",
         "In the tray, clicking the icon opens the list; with the taskbar icon on, right-clicking it shows groups "
         "and quick actions.",
         "Na bandeja, clicar no ícone abre a lista; com o ícone na barra de tarefas, o botão direito mostra grupos e "
         "ações rápidas."},
        {"Mostrar janela do Ruvo", "Show Ruvo window"},
        {"Janela", "Window"},
        {"Como app", "As an app"},
        {"Fixa na mesa", "On the desktop"},
        {"Como app, vem para frente ao ser usada e fica atrás dos outros apps depois. Fixa na mesa, fica sempre ao "
         "fundo, como um widget. Arraste pelo meio para mudar de lugar e pelas bordas para mudar o tamanho.",
         "As an app, it comes to the front when used and goes behind other apps afterwards. On the desktop, it always "
         "stays at the back, like a widget. Drag it by the middle to move it and by the edges to resize it."},
        {"Idioma", "Language"},
        {"Automático (sistema)", "Automatic (system)"},
        {"Reiniciar agora", "Restart now"},
        {"No automático, segue o idioma do macOS; fora do português, usa inglês. A troca vale ao reiniciar o Ruvo.",
         "Automatic follows the system's language; anything other than Portuguese uses English. The change takes "
         "effect when Ruvo restarts.",
         "No automático, segue o idioma do sistema; fora do português, usa inglês. A troca vale ao reiniciar o Ruvo."},
        {"Adicionar item", "Add item"},
        {"Abre o painel para fixar um comando, de qualquer app.", "Opens the panel to pin a command, from any app."},
        {"Forçar encerramento após", "Force quit after"},
        {"%lld s", "%lld s"},
        {"Parar envia um pedido de encerramento; o processo que não sair nesse tempo é forçado. Segurar ⌥ força na "
         "hora.",
         "Stop sends a request to quit; a process that has not quit by then is forced. Holding Alt forces at once.",
         "Parar envia um pedido de encerramento; o processo que não sair nesse tempo é forçado. Segurar Alt força na "
         "hora."},
        {"Não foi possível alterar: %@", "Could not change: %@"},
        {"Há um arquivo onde deveria estar uma pasta.", "There is a file where a folder should be."},
        {"Há uma pasta onde deveria estar o arquivo de início automático.",
         "There is a folder where the autostart file should be."},
        {"Sem permissão para gravar na pasta de início automático.", "No permission to write to the autostart folder."},
        {"O disco é somente leitura.", "The disk is read-only."},
        {"Não há espaço livre no disco.", "There is no free space on the disk."},
        {"O arquivo de início automático não pôde ser alterado.", "The autostart file could not be changed."},
        {"Aprove o Ruvo em Ajustes do Sistema › Geral › Itens de Início.",
         "Approve Ruvo in the system's settings for programs started at login.",
         "Aprove o Ruvo nas configurações do sistema para programas abertos ao iniciar sessão."},
        {"Desfazer: %@", "Undo: %@"},
        {"%@: precisa de aprovação", "%@: needs approval"},
        {"Adicionar item…", "Add item…"},
    };
    // The span refers to the static array, which lasts for the whole program.
    return table;
}

} // namespace ruvo::texts
