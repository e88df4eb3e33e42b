/*
 * Builds the header row and its actions menu and keeps both in step with the model: applySummary
 * runs when the sections or sessions change, and applyMenu runs when the sections change and
 * before the menu opens. The add-item, settings and quit entries exist only when their callbacks
 * are given, and action() finds every entry by the same key its text is localized from. alignTexts
 * sets the title's and summary's top margins so both baselines meet the menu symbol's centre line,
 * and it runs again on every font change.
 */
#include "AppUI/Views/PopoverHeader.h"
#include "DesktopKit/UiText.h"

#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/PopoverLog.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/PlainText.h"
#include "AppUI/Views/ViewContext.h"

#include <QAction>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ruvo {

PopoverHeader::PopoverHeader(ViewContext& context, Preferences preferences, Actions actions, QWidget* parent)
    : QWidget(parent), model_(context.model()), preferences_(std::move(preferences)), actions_(std::move(actions)) {
    setObjectName("header");
    // Titles set here keep the language of construction; only the add-item entry is re-titled, in
    // applyMenu, with the model's current language.
    Language language = model_.language();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* title = new PlainLabel(13, QFont::DemiBold, PlainLabel::Tone::primary);
    title->setObjectName("title");
    title->setText(uiText("Ruvo", language));
    // The summary takes the room up to the menu button and stands at its right end: a number that rolls
    // to a narrower or wider one is never cut while it fits, and the words after it keep their place.
    summary_ = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
    summary_->setObjectName("summary");
    summary_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summary_->setChange(ViewTextLine::Change::numeric, context.environment());

    menuButton_ = new PlainButton(QString(), Look::font(font(), 11, QFont::DemiBold), PlainButton::Tone::secondary);
    menuButton_->setObjectName("menuButton");
    menuButton_->setSymbol("ellipsis", 11, Symbols::Weight::semibold);
    // The button shows only a symbol, so it is given a name of its own.
    menuButton_->setAccessibleName(uiText("Mais", language));
    // The whole 22 by 18 frame takes clicks.
    menuButton_->setFixedSize(22, 18);

    // alignTexts reads title_, summary_ and the button's fixed height, so all three must be set
    // before it runs.
    title_ = title;
    alignTexts();
    row->addWidget(title, 0, Qt::AlignTop);
    row->addWidget(summary_, 1, Qt::AlignTop);
    row->addWidget(menuButton_, 0, Qt::AlignTop);

    menu_ = new QMenu(this);
    menu_->setObjectName("actionsMenu");
    // The start and stop entries check this guard, so a trigger arriving after the model is gone
    // does nothing.
    QPointer<AppModel> owner(&model_);
    if (actions_.onAddItem) {
        // The text stays empty here; applyMenu fills it in, with the hot key, each time the menu
        // opens.
        addItem_ = menu_->addAction(QString());
        connect(addItem_, &QAction::triggered, this, [this] { actions_.onAddItem(); });
        menu_->addSeparator();
    }
    startAll_ = menu_->addAction(PlainText::menuTitle(Localization::text("Iniciar tudo", language)));
    connect(startAll_, &QAction::triggered, this, [owner] {
        if (owner) owner->startAll(std::nullopt);
    });
    stopAll_ = menu_->addAction(PlainText::menuTitle(Localization::text("Parar tudo", language)));
    connect(stopAll_, &QAction::triggered, this, [owner] {
        if (owner) owner->stopAll(std::nullopt, false);
    });
    forceAll_ = menu_->addAction(PlainText::menuTitle(Localization::text("Forçar encerramento de tudo", language)));
    connect(forceAll_, &QAction::triggered, this, [owner] {
        if (owner) owner->stopAll(std::nullopt, true);
    });
    menu_->addSeparator();
    dockIcon_ = menu_->addAction(PlainText::menuTitle(Localization::text("Mostrar ícone no Dock", language)));
    dockIcon_->setCheckable(true);
    connect(dockIcon_, &QAction::triggered, this, [this](bool checked) {
        // A successful store ends here; on failure the check mark is reset to the stored value
        // instead of the clicked one.
        if (preferences_.set(std::string(AppPreferences::showDockIconKey), checked)) return;
        qCWarning(popoverLog).noquote() << "storing the taskbar icon failed:"
                                        << QString::fromStdString(preferences_.path());
        // The menu has closed; it shows the stored state when it opens again.
        dockIcon_->setChecked(AppPreferences::showDockIcon(preferences_));
    });
    if (actions_.onOpenSettings) {
        settings_ = menu_->addAction(PlainText::menuTitle(Localization::text("Ajustes…", language)));
        settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
        settings_->setShortcutContext(Qt::WindowShortcut);
        connect(settings_, &QAction::triggered, this, [this] { actions_.onOpenSettings(); });
    }
    if (actions_.onQuit) {
        menu_->addSeparator();
        quit_ = menu_->addAction(PlainText::menuTitle(Localization::text("Sair do Ruvo", language)));
        quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        quit_->setShortcutContext(Qt::WindowShortcut);
        connect(quit_, &QAction::triggered, this, [this] { actions_.onQuit(); });
    }
    // The key equivalents work while the popover has the keyboard, not only inside the open menu.
    for (QAction* entry : {settings_, quit_})
        if (entry) addAction(entry);

    // Entry states are recomputed just before the menu is shown, so they reflect the model at that
    // moment.
    connect(menu_, &QMenu::aboutToShow, this, &PopoverHeader::applyMenu);
    connect(menuButton_, &QAbstractButton::clicked, this, &PopoverHeader::showMenu);
    connect(&model_, &AppModel::sectionsChanged, this, [this] {
        applySummary();
        applyMenu();
    });
    // A change of sessions affects only the summary, not the menu entries.
    connect(&model_, &AppModel::claudeSessionsChanged, this, &PopoverHeader::applySummary);
    applySummary();
    applyMenu();
}

// Example: an 18 px button and a capital height of 8 give a baseline at 9 + 4 = 13. A title with
// an ascent of 12.1 then gets a top margin of lround(0.9) = 1. A margin that would be negative is
// held at 0.
void PopoverHeader::alignTexts() {
    // The texts share one baseline, on which the button's symbol stands centred: its middle is half a
    // capital's height above the baseline.
    const double baseline =
        menuButton_->height() / 2.0 + QFontMetricsF(Look::font(font(), 11, QFont::DemiBold)).capHeight() / 2;
    QFontMetricsF titleMetrics(title_->textFont()), summaryMetrics(summary_->textFont());
    title_->setContentsMargins(0, std::max(0, int(std::lround(baseline - titleMetrics.ascent()))), 0, 0);
    // The summary's line is drawn in the middle of its whole-pixel height.
    const double summaryHeight = std::ceil(summaryMetrics.height());
    // Example: a line height of 13.6 is drawn within 14 pixels, so the ascent moves down by (14 −
    // 13.6) / 2 = 0.2.
    const double summaryAscent = (summaryHeight - summaryMetrics.height()) / 2 + summaryMetrics.ascent();
    summary_->setContentsMargins(0, std::max(0, int(std::lround(baseline - summaryAscent))), 0, 0);
}

void PopoverHeader::changeEvent(QEvent* event) {
    // A new font changes the metrics, and the margins follow from them.
    if (event->type() == QEvent::FontChange) alignTexts();
    QWidget::changeEvent(event);
}

// Example: running 3 and 2 sessions give the formatted "%lld rodando" text with 3, then " · " and
// the "%lld sessões" text with 2. A session count of zero or below adds nothing.
QString PopoverHeader::summary(int running, int activeSessions, Language language) {
    std::string text = running == 0   ? Localization::text("nada rodando", language)
                       : running == 1 ? Localization::text("1 rodando", language)
                                      : Localization::format("%lld rodando", language, {std::to_string(running)});
    if (activeSessions == 1)
        text += " · " + Localization::text("1 sessão", language);
    else if (activeSessions > 1)
        text += " · " + Localization::format("%lld sessões", language, {std::to_string(activeSessions)});
    return QString::fromStdString(text);
}

QString PopoverHeader::summaryText() const { return summary_->text(); }

// The first call has no shown count, so its text appears at once. Later, a change from 2 to 3
// running counts the number, while a change in sessions alone with the same running count does
// not.
void PopoverHeader::applySummary() {
    // The numbers count when what runs changes; a change of the sessions alone is shown at once.
    int running = model_.runningCount();
    bool counts = shownRunning_ && *shownRunning_ != running;
    shownRunning_ = running;
    summary_->setText(summary(running, model_.activeSessionCount(), model_.language()), counts);
}

// The keys are the localization keys of the entries' titles, so the add-item key keeps its
// placeholder. Both an entry that was left out and an unknown key return null.
QAction* PopoverHeader::action(const std::string& key) const {
    if (key == "Adicionar item…  %@") return addItem_;
    if (key == "Iniciar tudo") return startAll_;
    if (key == "Parar tudo") return stopAll_;
    if (key == "Forçar encerramento de tudo") return forceAll_;
    if (key == "Mostrar ícone no Dock") return dockIcon_;
    if (key == "Ajustes…") return settings_;
    if (key == "Sair do Ruvo") return quit_;
    return nullptr;
}

void PopoverHeader::applyMenu() {
    if (addItem_) {
        // Without an addItemShortcut callback, the placeholder is filled with an empty string.
        std::string shortcut = actions_.addItemShortcut ? actions_.addItemShortcut() : std::string();
        addItem_->setText(
            PlainText::menuTitle(Localization::format("Adicionar item…  %@", model_.language(), {shortcut})));
    }
    // Start-all is enabled only if some row is both stopped and able to start, so with no sections
    // it stays disabled.
    bool startable = false;
    for (const auto& section : model_.sections())
        for (const auto& row : section.rows)
            startable = startable || (row.phase.kind() == AppModel::Phase::Kind::stopped && row.item.canStart());
    startAll_->setEnabled(startable);
    // Stop and force-stop share one condition: anything running.
    bool running = model_.runningCount() > 0;
    stopAll_->setEnabled(running);
    forceAll_->setEnabled(running);
    // Re-reads the stored preference, which also corrects the check mark after a failed store.
    dockIcon_->setChecked(AppPreferences::showDockIcon(preferences_));
}

// The menu opens at the bottom-left corner of the button.
void PopoverHeader::showMenu() { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); }

} // namespace ruvo
