/*
 * Builds a context menu from a snapshot of one row, in three parts: run-control entries chosen by
 * the row's phase, then pin, rename and grouping entries for items that can start, then removal
 * for items that are stopped and not pinned. Each entry is registered with MenuEntry::onChosen
 * against the model and captures the item's id by value, so the action works on the id and not on
 * the row reference. Rename and new-group are wrapped so they run inside a RenameOrigin::Claim on
 * the menu's ViewContext while that context still exists.
 */
#include "AppUI/Views/ItemContextMenu.h"

#include "AppUI/Support/MenuEntry.h"
#include "AppUI/Views/PlainText.h"
#include "AppUI/Views/RenameOrigin.h"
#include "AppUI/Views/ViewContext.h"

#include <QPointer>

#include <algorithm>

namespace ruvo {

ItemContextMenu::ItemContextMenu(const AppModel::Row& row, ViewContext& context, QWidget* parent) : QMenu(parent) {
    AppModel& model = context.model();
    setObjectName("itemContextMenu");
    // The id is copied because the entry lambdas run after the constructor returns, when the row
    // reference may no longer be valid.
    const std::string id = row.item.id;
    const Language language = model.language();
    AppModel* target = &model;
    // The helper adds a localized, menu-formatted title, names the action and registers perform so
    // that it is called with the model when the entry is chosen.
    auto entry = [&](QMenu* menu, const char* name, std::string_view key, auto perform) {
        QAction* action = menu->addAction(PlainText::menuTitle(Localization::text(key, language)));
        action->setObjectName(name);
        MenuEntry::onChosen(action, target, [target, perform] { perform(*target); });
        return action;
    };
    // An edit of a name begun here opens in this menu's view alone.
    QPointer<ViewContext> origin(&context);
    // If the view context has been destroyed by the time the entry runs, the operation still runs,
    // only without the claim. Otherwise the claim lasts exactly as long as perform.
    auto claimed = [origin](auto perform) {
        return [origin, perform](AppModel& m) {
            if (!origin) return perform(m);
            RenameOrigin::Claim claim(*origin);
            perform(m);
        };
    };

    // Run control.
    switch (row.phase.kind()) {
    case AppModel::Phase::Kind::running:
        entry(this, "stop", "Parar", [id](AppModel& m) { m.stop(id, false); });
        entry(this, "forceStop", "Forçar encerramento", [id](AppModel& m) { m.forceStop(id); });
        addSeparator();
        break;
    case AppModel::Phase::Kind::stopping:
        entry(this, "forceStop", "Forçar encerramento", [id](AppModel& m) { m.forceStop(id); });
        addSeparator();
        break;
    case AppModel::Phase::Kind::stopped:
        if (row.item.canStart()) {
            entry(this, "start", "Iniciar", [id](AppModel& m) { m.start(id); });
            addSeparator();
        }
        break;
    // While the item is starting, no run-control entry and no separator are added.
    case AppModel::Phase::Kind::starting: break;
    }

    // Identity and grouping.
    if (row.item.canStart()) {
        if (row.isPinned)
            entry(this, "unpin", "Desafixar", [id](AppModel& m) { m.unpin(id); });
        else
            entry(this, "pin", "Fixar na lista", [id](AppModel& m) { m.pin(id); });
        entry(this, "rename", "Renomear…", claimed([id](AppModel& m) { m.setRenamingID(id); }));
        QMenu* groups = addMenu(PlainText::menuTitle(Localization::text("Adicionar ao grupo", language)));
        groups->setObjectName("addToGroup");
        groups->menuAction()->setObjectName("addToGroup");
        // There is one entry per group, named from the group's id.
        for (const auto& group : model.groups()) {
            QAction* action = groups->addAction(PlainText::menuTitle(group.group.name));
            action->setObjectName("group:" + QString::fromStdString(group.group.id.string()));
            const auto& members = group.group.memberIDs;
            // The entry is disabled when the item is already a member. For example, an item in
            // group A shows A greyed out and every other group enabled.
            action->setEnabled(std::find(members.begin(), members.end(), id) == members.end());
            Uuid groupID = group.group.id;
            MenuEntry::onChosen(action, target, [target, id, groupID] { target->add(id, groupID); });
        }
        // The separator appears only when group entries sit above "Novo grupo…".
        if (!model.groups().empty()) groups->addSeparator();
        entry(groups, "newGroup", "Novo grupo…", claimed([id](AppModel& m) { m.createGroup(id); }));
    }

    // Removal.
    if (row.phase.kind() == AppModel::Phase::Kind::stopped && !row.isPinned) {
        addSeparator();
        entry(this, "forget", "Remover da lista", [id](AppModel& m) { m.forget(id); });
    }
}

} // namespace ruvo
