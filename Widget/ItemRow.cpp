/*
 * Builds one item's row: a glyph and title coloured by the derived row state, a detail line unless
 * the row is compact, and a toggle button whose requests the row re-emits. The item, pending
 * command and language are kept so setNow() can rebuild the detail line as time passes.
 */
#include "Widget/ItemRow.h"

#include "Base/Format.h"
#include "DesktopKit/UiText.h"
#include "Widget/ToggleButton.h"
#include "Widget/WidgetGlyph.h"
#include "Widget/WidgetLook.h"
#include "Widget/WidgetMotion.h"
#include "Widget/WidgetRowLayout.h"
#include "Widget/WidgetText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ruvo {

ItemRow::ItemRow(WidgetItem item, std::optional<WidgetCommand::Action> pending, bool compact, Language language,
                 Date now, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), pending_(pending), language_(language),
      state_(WidgetRowState::of(item_.transition, pending_, item_.isRunning)) {
    glyph_ = new WidgetGlyph(item_.category, state_.appearsRunning);
    // Gives the glyph the key "item:" followed by the item id, under WidgetMotion's key property.
    glyph_->setProperty(WidgetMotion::keyProperty, QString::fromStdString("item:" + item_.id));
    title_ = new WidgetText(QString::fromStdString(item_.title), 11.5, QFont::Medium,
                            state_.appearsRunning ? WidgetLook::primary() : WidgetLook::secondary());
    if (!compact) {
        detail_ = new WidgetText(detail(item_, pending_, now, language_), 9.5, QFont::Normal, WidgetLook::secondary());
    }
    // The button is keyed by the item id and gets the published isRunning along with the state's
    // flags.
    button_ = new ToggleButton(QString::fromStdString(item_.id), item_.isRunning, state_.appearsRunning, state_.busy,
                               language_);
    connect(button_, &ToggleButton::toggleRequested, this, &ItemRow::toggleRequested);
    WidgetRowLayout::arrange(*this, *glyph_, *title_, detail_, *button_);
}

QString ItemRow::detail(const WidgetItem& item, std::optional<WidgetCommand::Action> pending, Date now,
                        Language language) {
    using Transition = WidgetItem::Transition;
    using Action = WidgetCommand::Action;
    // As in groups, a transition outranks a pending command. Here starting is checked before
    // stopping.
    if (item.transition == Transition::starting) return uiText("Iniciando…", language);
    if (item.transition == Transition::stopping) return uiText("Parando…", language);
    if (pending == Action::stop) return uiText("Parando…", language);
    if (pending == Action::start) return uiText("Iniciando…", language);
    if (!item.isRunning) return uiText("Parado", language);
    // Port 3000 gives ":3000"; no port gives an empty text.
    QString port = item.port ? QStringLiteral(":%1").arg(*item.port) : QString();
    auto uptime = Format::uptime(item.startedAt, now, language);
    // When Format::uptime gives nothing, only the port part remains, and it may be empty.
    if (!uptime) return port;
    // For example, ":3000 · " followed by the uptime; with no port, the uptime alone.
    return (port.isEmpty() ? QString() : port + QStringLiteral(" · ")) + QString::fromStdString(*uptime);
}

// Only the detail line depends on the time, and a compact row has none, so nothing changes there.
void ItemRow::setNow(Date now) {
    if (detail_) detail_->setText(detail(item_, pending_, now, language_));
}

} // namespace ruvo
