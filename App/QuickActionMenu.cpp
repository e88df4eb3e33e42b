/*
 * Builds the tray menu's entries from the model as plain Entry values, then turns them into
 * actions in a QMenu. entries() and trayMenu() only compute values. fill() adds the actions,
 * stores both variants of an Alt-following entry as properties on its action, and widens the menu
 * to fit either variant. setAltDown() swaps the shown variant while the menu is open, and
 * AltKeeper swallows Alt key events so the menu stays open. The chosen entry reaches perform as it
 * read at the click.
 */
#include "App/QuickActionMenu.h"

#include "AppUI/Support/MenuEntry.h"
#include "AppUI/Views/PlainText.h"
#include "Drawing/LookColours.h"
#include "Drawing/Symbols.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace ruvo::QuickActionMenu {
namespace {

Entry separator() {
    Entry entry;
    entry.separator = true;
    return entry;
}

// The key is the localisation key for entries made through text(); other callers pass the shown
// name or a format key.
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

Variant variant(std::string_view key, Language language, Action action) {
    return Variant{std::string(key), Localization::text(key, language), action};
}

// Only the key, title and action change; enabled, mark, argument, symbol and followsAlt are kept.
Entry as(Entry entry, const Variant& variant) {
    entry.key = variant.key;
    entry.title = variant.title;
    entry.action = variant.action;
    return entry;
}

// On an action that follows Alt: whether it shows its variant for Alt held, and both variants.
const char* const altDownProperty = "altDown";
// These two properties each hold a two-string list of key and menu title, as stored() makes it.
const char* const upProperty = "altUp";
const char* const downProperty = "altDownVariant";

QStringList stored(const Variant& variant) {
    return {QString::fromStdString(variant.key), PlainText::menuTitle(variant.title)};
}

void showVariant(QAction& action, bool altDown) {
    QStringList variant = action.property(altDown ? downProperty : upProperty).toStringList();
    // Actions without a stored variant, which covers any action that does not follow Alt, are left
    // as they are.
    if (variant.size() != 2) return;
    action.setProperty("key", variant[0]);
    action.setText(variant[1]);
    action.setProperty(altDownProperty, altDown);
}

class AltKeeper : public QObject {
public:
    static constexpr const char* name = "altKeeper";

    explicit AltKeeper(QMenu& menu) : QObject(&menu) {
        setObjectName(name);
        menu.installEventFilter(this);
    }

protected:
    // Alt presses and releases are consumed before the menu sees them, while every other event
    // passes through.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt;
    }
};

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
        // Only active sessions that wait for an approval get an entry, which carries the session's
        // link key as its argument.
        if (!session.isActive() || session.state != ClaudeSession::State::needsApproval) continue;
        Entry approval = entry("%@: precisa de aprovação",
                               Localization::format("%@: precisa de aprovação", language, {session.projectName()}),
                               Action::focusSession);
        approval.argument = session.linkKey();
        approval.symbol = "exclamationmark.bubble";
        made.push_back(std::move(approval));
    }
    // A single separator closes the top block when it holds the undo offer or any approval.
    if (!made.empty()) made.push_back(separator());

    for (const auto& row : model.groups()) {
        if (row.members.empty()) continue;
        Entry group = entry(row.group.name, row.group.name, Action::toggleGroup, !row.isTransitioning());
        group.argument = row.id().string();
        // Active gives on, something running in an inactive group gives mixed, and anything else
        // gives off.
        group.mark = row.isActive ? Mark::on : row.runningCount() >= 1 ? Mark::mixed : Mark::off;
        made.push_back(std::move(group));
    }
    if (!model.groups().empty()) made.push_back(separator());

    const int running = model.runningCount();
    // The singular text is used for exactly one; other counts, zero included, go through the
    // format key.
    if (running == 1)
        made.push_back(text("1 rodando", language, Action::none, false));
    else
        made.push_back(entry("%lld rodando", Localization::format("%lld rodando", language, {std::to_string(running)}),
                             Action::none, false));
    auto rows = model.rows();
    // Starting everything is enabled when any row is stopped and can start.
    bool startable = std::any_of(rows.begin(), rows.end(), [](const AppModel::Row& row) {
        return row.phase.kind() == AppModel::Phase::Kind::stopped && row.item.canStart();
    });
    made.push_back(text("Iniciar tudo", language, Action::startAll, startable));
    AltVariants stopping{variant("Parar tudo", language, Action::stopAll),
                         variant("Forçar encerramento de tudo", language, Action::forceStopAll)};
    // The stop entry is built blank, then given the variant for the current Alt state. It is
    // enabled only while something runs.
    Entry stop = as(entry({}, {}, Action::none, running > 0), altDown ? stopping.down : stopping.up);
    stop.followsAlt = std::move(stopping);
    made.push_back(std::move(stop));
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
    std::vector<QAction*> followingAlt;
    for (const auto& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(PlainText::menuTitle(entry.title));
        action->setEnabled(entry.enabled);
        // Stored so that showVariant() can swap it along with the title.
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
        if (entry.followsAlt) {
            action->setProperty(upProperty, stored(entry.followsAlt->up));
            action->setProperty(downProperty, stored(entry.followsAlt->down));
            // The action starts out marked as showing the down variant exactly when the entry was
            // built with the down variant's action.
            action->setProperty(altDownProperty, entry.action == entry.followsAlt->down.action);
            followingAlt.push_back(action);
            // What the entry reads at the click, whatever the key does before the chosen action runs.
            auto downAtClick = std::make_shared<bool>(false);
            QObject::connect(action, &QAction::triggered, &menu,
                             [action, downAtClick] { *downAtClick = action->property(altDownProperty).toBool(); });
            MenuEntry::onChosen(action, &menu, [perform, entry, downAtClick] {
                perform(as(entry, *downAtClick ? entry.followsAlt->down : entry.followsAlt->up));
            });
            continue;
        }
        // Entries such as the running count get an action but no handler.
        if (entry.action == Action::none) continue;
        MenuEntry::onChosen(action, &menu, [perform, entry] { perform(entry); });
    }
    // As wide as either variant needs, so that the open menu keeps its size (and stays on the screen) with Alt.
    menu.setMinimumWidth(0);
    if (followingAlt.empty()) return;
    // Each call inverts every variant, so calling it twice restores what the entries read.
    auto flip = [&] {
        for (QAction* action : followingAlt) showVariant(*action, !action->property(altDownProperty).toBool());
    };
    // For example, 180 pixels with the stop title and 240 with the forcing title give a minimum of
    // 240 either way.
    int width = menu.sizeHint().width();
    flip();
    width = std::max(width, menu.sizeHint().width());
    // A menu measures its entries again only once one changes, and is placed at the size it measured: the width is
    // set before the entries turn back, so that the menu opens at the width it shows.
    menu.setMinimumWidth(width);
    flip();
}

void setAltDown(QMenu& menu, bool altDown) {
    // Only actions that carry the Alt property are touched, and those already showing the
    // requested variant are skipped.
    for (QAction* action : menu.actions())
        if (action->property(altDownProperty).isValid() && action->property(altDownProperty).toBool() != altDown)
            showVariant(*action, altDown);
}

void keepOpenOnAlt(QMenu& menu) {
    // Looked up by object name among direct children, so a menu gets at most one AltKeeper.
    if (!menu.findChild<QObject*>(AltKeeper::name, Qt::FindDirectChildrenOnly)) new AltKeeper(menu);
}

} // namespace ruvo::QuickActionMenu
