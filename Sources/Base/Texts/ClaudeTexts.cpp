/*
 * Gives the texts of the Claude session rows, their details, the plan-usage bar and the link
 * legend, as Portuguese keys with English texts.
 */
#include "Base/Texts/TextTables.h"

namespace ruvo::texts {

// Claude session rows and their details, the plan-usage bar and the link legend.
std::span<const LocalizedText> claudeTexts() {
    // Keys hold %lld for counts and %@ for inserted text, and each English text keeps them in the
    // key's order. One and many are separate keys, as in "1 processo iniciado…" and "%lld
    // processos iniciados…".
    static constexpr LocalizedText table[] = {
        {"trabalhando", "working"},
        {"precisa de aprovação", "needs approval"},
        {"esperando você", "waiting for you"},
        {"encerrada", "ended"},
        {"%lld", "%lld"},
        {"1 processo iniciado por esta sessão", "1 process started by this session"},
        {"%lld processos iniciados por esta sessão", "%lld processes started by this session"},
        {"5 h", "5 h"},
        {"semana", "week"},
        {"hoje %@", "today %@"},
        {"Tokens: hoje %@ · 7 dias %@", "Tokens: today %@ · 7 days %@"},
        {"Renova às %@", "Resets at %@"},
        {"Renova %@", "Resets %@"},
        {"iniciou", "started"},
        {"no projeto", "in project"},
        {"Pasta", "Folder"},
        {"Atividade", "Activity"},
        {"Tokens", "Tokens"},
        {"Iniciou", "Started"},
        {"No projeto", "In project"},
        {"Ir para o terminal", "Go to terminal"},
        {"Retomar sessão", "Resume session"},
        {"Terminal", "Terminal"},
        {"Subagentes", "Subagents"},
    };
    // The span points into static storage, so callers may keep it.
    return table;
}

} // namespace ruvo::texts
