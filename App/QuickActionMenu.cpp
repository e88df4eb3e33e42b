#include "App/QuickActionMenu.h"

#include "AppUI/Support/MenuEntry.h"
#include "AppUI/Views/PlainText.h"
#include "Drawing/LookColours.h"
#include "Drawing/Symbols.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>

namespace ruvo::QuickActionMenu {
namespace {

Entry separator() {
    Entry entry;
    entry.separator = true;
    return entry;
}

Entry entry(std::string key, std::string title, Action action, bool enabled = true) {
    Entry made;
    made.key = std::move(key);
    made.title = std::move(title);
    made.action = action;
    made.enabled = enabled;
    return made;
}

Entry text(std::string_view key, Language language, Action action, bool enabled = true) {
    return entry(std::string(key), Localization::text(key, language), action, enabled);
}

} // namespace

std::vector<Entry> entries(const AppModel& model, bool altDown) {
    const Language language = model.language();
    std::vector<Entry> made;
    if (const auto& notice = model.undoNotice()) {
        Entry undo =
            entry("Desfazer: %@", Localization::format("Desfazer: %@", language, {notice->message}), Action::undo);
        undo.symbol = "arrow.uturn.backward";
        made.push_back(std::move(undo));
        made.push_back(separator());
    }
    for (const auto& session : model.claudeSessions()) {
        if (!session.isActive() || session.state != ClaudeSession::State::needsApproval) continue;
        Entry approval = entry("%@: precisa de aprovação",
                               Localization::format("%@: precisa de aprovação", language, {session.projectName()}),
                               Action::focusSession);
        approval.argument = session.linkKey();
        approval.symbol = "exclamationmark.bubble";
        made.push_back(std::move(approval));
    }
    if (!made.empty()) made.push_back(separator());

    for (const auto& row : model.groups()) {
        if (row.members.empty()) continue;
        Entry group = entry(row.group.name, row.group.name, Action::toggleGroup, !row.isTransitioning());
        group.argument = row.id().string();
        group.mark = row.isActive ? Mark::on : row.runningCount() >= 1 ? Mark::mixed : Mark::off;
        made.push_back(std::move(group));
    }
    if (!model.groups().empty()) made.push_back(separator());

    const int running = model.runningCount();
    if (running == 1)
        made.push_back(text("1 rodando", language, Action::none, false));
    else
        made.push_back(entry("%lld rodando", Localization::format("%lld rodando", language, {std::to_string(running)}),
                             Action::none, false));
    auto rows = model.rows();
    bool startable = std::any_of(rows.begin(), rows.end(), [](const AppModel::Row& row) {
        return row.phase.kind() == AppModel::Phase::Kind::stopped && row.item.canStart();
    });
    made.push_back(text("Iniciar tudo", language, Action::startAll, startable));
    if (altDown)
        made.push_back(text("Forçar encerramento de tudo", language, Action::forceStopAll, running > 0));
    else
        made.push_back(text("Parar tudo", language, Action::stopAll, running > 0));
    made.push_back(separator());
    made.push_back(text("Adicionar item…", language, Action::addItem));
    made.push_back(text("Ajustes…", language, Action::settings));
    return made;
}

std::vector<Entry> trayMenu(const AppModel& model, bool showsDockIcon, bool altDown) {
    std::vector<Entry> made;
    if (showsDockIcon)
        made = entries(model, altDown);
    else
        made.push_back(text("Ajustes…", model.language(), Action::settings));
    made.push_back(separator());
    made.push_back(text("Sair do Ruvo", model.language(), Action::quit));
    return made;
}

void fill(QMenu& menu, const std::vector<Entry>& entries, std::function<void(const Entry&)> perform) {
    const QPalette& colours = menu.palette();
    for (const auto& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(PlainText::menuTitle(entry.title));
        action->setEnabled(entry.enabled);
        action->setProperty("key", QString::fromStdString(entry.key));
        if (!entry.symbol.empty()) action->setIcon(Symbols::icon(entry.symbol, 13, Look::primary(colours)));
        switch (entry.mark) {
        case Mark::none: break;
        case Mark::on:
        case Mark::off:
            action->setCheckable(true);
            action->setChecked(entry.mark == Mark::on);
            break;
        case Mark::mixed:
            // Menus have no mixed state of their own: a dash where the check would be.
            action->setIcon(Symbols::icon("minus", 13, Look::primary(colours)));
            action->setProperty("mixed", true);
            break;
        }
        if (entry.action == Action::quit) action->setShortcut(QKeySequence::Quit);
        if (entry.action == Action::none) continue;
        MenuEntry::onChosen(action, &menu, [perform, entry] { perform(entry); });
    }
}

} // namespace ruvo::QuickActionMenu
