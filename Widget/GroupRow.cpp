/*
 * Builds one group's row. It derives the row state and whether the group is lit, styles the symbol
 * and title from that, and adds a detail line unless the row is compact. The pieces are laid out
 * around a toggle button whose requests the row re-emits as its own signal. detail() and isLit()
 * are static, so they work without a row.
 */
#include "Widget/GroupRow.h"

#include "DesktopKit/UiText.h"
#include "Drawing/LookColours.h"
#include "Widget/ToggleButton.h"
#include "Widget/WidgetLook.h"
#include "Widget/WidgetMotion.h"
#include "Widget/WidgetRowLayout.h"
#include "Widget/WidgetSymbol.h"
#include "Widget/WidgetText.h"

#include <string>

namespace ruvo {

GroupRow::GroupRow(WidgetGroup group, std::optional<WidgetCommand::Action> pending, bool compact, Language language,
                   QWidget* parent)
    : QWidget(parent), group_(std::move(group)),
      state_(WidgetRowState::of(group_.transition, pending, group_.isActive)), lit_(isLit(group_, pending)) {
    WidgetSymbol::Style style;
    style.name = "square.stack.3d.up.fill";
    style.pointSize = 11;
    style.weight = Symbols::Weight::medium;
    // A lit group gets the accent colour with a half-opacity accent shadow. An unlit one gets the
    // secondary colour at 0.45 opacity.
    if (lit_) {
        style.colour = WidgetLook::accent();
        style.shadow = Look::withOpacity(WidgetLook::accent(), 0.5);
    } else {
        style.colour = WidgetLook::secondary();
        style.opacity = 0.45;
    }
    symbol_ = new WidgetSymbol(style);
    title_ = new WidgetText(QString::fromStdString(group_.name), 11.5, QFont::Medium,
                            lit_ ? WidgetLook::primary() : WidgetLook::secondary());
    if (!compact) {
        detail_ = new WidgetText(detail(group_, pending, language), 9.5, QFont::Normal, WidgetLook::secondary());
        // Gives the detail text the key "detail:" followed by the group id, under WidgetMotion's
        // key property.
        detail_->setProperty(WidgetMotion::keyProperty, QString::fromStdString("detail:" + group_.id));
    }
    // The button is keyed by the group id. It gets the published isActive together with the
    // state's appearance and busy flags.
    button_ = new ToggleButton(QString::fromStdString(group_.id), group_.isActive, state_.appearsRunning, state_.busy,
                               language);
    // Connects signal to signal, forwarding each request unchanged.
    connect(button_, &ToggleButton::toggleRequested, this, &GroupRow::toggleRequested);
    WidgetRowLayout::arrange(*this, *symbol_, *title_, detail_, *button_);
}

// A published transition wins over a pending command, and a pending command wins over the counts.
// For example, 2 running of 3 gives "Grupo · 2 de 3". Zero running, even with zero members, takes
// the item-count branch.
QString GroupRow::detail(const WidgetGroup& group, std::optional<WidgetCommand::Action> pending, Language language) {
    using Transition = WidgetItem::Transition;
    using Action = WidgetCommand::Action;
    if (group.transition == Transition::stopping) return uiText("Parando…", language);
    if (group.transition == Transition::starting) return uiText("Iniciando…", language);
    if (pending == Action::stop) return uiText("Parando…", language);
    if (pending == Action::start) return uiText("Iniciando…", language);
    if (group.runningCount == 0) {
        return uiFormat("Grupo · %lld itens", language, {std::to_string(group.memberCount)});
    }
    if (group.runningCount == group.memberCount) return uiText("Grupo · tudo rodando", language);
    return uiFormat("Grupo · %lld de %lld", language,
                    {std::to_string(group.runningCount), std::to_string(group.memberCount)});
}

// A running member lights the group even while it is stopping. With none running, a transition
// alone decides; a pending start counts only when there is no transition. For example, 0 running,
// stopping, with a pending start is not lit.
bool GroupRow::isLit(const WidgetGroup& group, std::optional<WidgetCommand::Action> pending) {
    if (group.runningCount >= 1) return true;
    if (group.transition) return *group.transition == WidgetItem::Transition::starting;
    return pending == WidgetCommand::Action::start;
}

} // namespace ruvo
