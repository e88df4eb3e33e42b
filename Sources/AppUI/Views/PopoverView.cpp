/*
 * Assembles the popover top to bottom: the header, a row of the process column, a divider and the
 * session column, then the undo strip. Each column is filled by its own builder. Model signals
 * drive applyColumns, applySessions, applyUsage and applySuggestion, and each of these runs once
 * at construction so the first frame matches the model. The presented state starts and stops the
 * modifier-key monitor and pauses glyph motion. The Alt state goes into the environment's forcing.
 * A link-connector overlay is created last, above the columns.
 */
#include "AppUI/Views/PopoverView.h"
#include "DesktopKit/UiText.h"

#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeSessionLists.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/ClaudeUsageBar.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/LinkConnectors.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/ProcessColumn.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SectionTitle.h"
#include "AppUI/Views/SizedScrollColumn.h"
#include "AppUI/Views/SuggestionBar.h"
#include "AppUI/Views/Transition.h"
#include "AppUI/Views/UndoBar.h"
#include "AppUI/Views/UndoStrip.h"
#include "DesktopKit/ColumnDivider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {
PopoverView::PopoverView(ViewContext& context, Preferences preferences, Actions actions, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model()) {
    setObjectName("popover");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The popover is as tall as its content: the host follows its size.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto* headerBox = new QWidget;
    auto* headerRow = new QHBoxLayout(headerBox);
    headerRow->setContentsMargins(14, 12, 14, 6);
    // The preferences and actions move into the header; this view keeps no copy.
    header_ = new PopoverHeader(context_, std::move(preferences), std::move(actions));
    headerRow->addWidget(header_);
    stack->addWidget(headerBox);

    auto* columns = new QWidget;
    columns->setObjectName("columns");
    auto* columnsRow = new QHBoxLayout(columns);
    columnsRow->setContentsMargins(0, 0, 0, 0);
    columnsRow->setSpacing(0);
    columnsRow->setAlignment(Qt::AlignTop);
    processColumn_ = new QWidget;
    processColumn_->setObjectName("processColumn");
    processColumn_->setFixedWidth(processColumnWidth);
    columnsRow->addWidget(processColumn_, 0, Qt::AlignTop);
    // Both builders must run before sessionScroll_ is added below, since buildSessionColumn
    // creates it.
    buildProcessColumn();

    divider_ = new QWidget;
    auto* dividerBox = new QVBoxLayout(divider_);
    // The divider stops 8 short of the bottom, the same as the bottom margin of both lists.
    dividerBox->setContentsMargins(0, 0, 0, 8);
    // The separators' colour.
    dividerBox->addWidget(new ColumnDivider(0.1));
    columnsRow->addWidget(divider_);
    buildSessionColumn();
    columnsRow->addWidget(sessionScroll_, 0, Qt::AlignTop);
    stack->addWidget(columns);

    undoStrip_ = new UndoStrip(context_);
    undoStrip_->setObjectName("undoSlot");
    stack->addWidget(undoStrip_);

    connect(&keys_, &ModifierKeys::isOptionDownChanged, this,
            [this](bool down) { context_.environment().setForcing(down); });
    connect(&model_, &AppModel::isPresentedChanged, this, &PopoverView::applyPresented);
    connect(&model_, &AppModel::sectionsChanged, this, &PopoverView::applyColumns);
    connect(&model_, &AppModel::groupsChanged, this, &PopoverView::applyColumns);
    // Sessions are applied first, then column visibility, since the session column shows only
    // while sessions exist.
    connect(&model_, &AppModel::claudeSessionsChanged, this, [this] {
        applySessions();
        applyColumns();
    });
    connect(&model_, &AppModel::claudePlanChanged, this, &PopoverView::applyUsage);
    connect(&model_, &AppModel::claudeTokensChanged, this, &PopoverView::applyUsage);
    connect(&model_, &AppModel::suggestionChanged, this, &PopoverView::applySuggestion);

    // Until the first show, glyph motion follows the model and the key monitor stays off;
    // showEvent then runs applyPresented.
    context_.environment().setGlyphMotionPaused(!model_.isPresented());
    applySuggestion();
    applySessions();
    applyUsage();
    applyColumns();

    // Over everything, the lines between a focused session and its process rows.
    connectors_ = new LinkConnectors(context_, LinkConnectors::Layout::columns, this);
}

PopoverView::~PopoverView() {
    // The monitor stops before any child is destroyed, so no forcing change reaches the context
    // during teardown.
    keys_.stop();
    // The views inside go first: they hold the context, which may be this view's child too.
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

// The scroll list and the empty state share the column; applyColumns shows exactly one of them.
void PopoverView::buildProcessColumn() {
    auto* column = new QVBoxLayout(processColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    processList_ = new ProcessColumn(context_, 10);
    processList_->setObjectName("processList");
    processList_->stack()->setContentsMargins(6, 0, 6, 8);
    // The suggestion bar stands here, 2 in from either side, while there is a suggestion.
    suggestionSlot_ = new QWidget;
    suggestionSlot_->setObjectName("suggestionSlot");
    auto* suggestionRow = new QHBoxLayout(suggestionSlot_);
    suggestionRow->setContentsMargins(2, 0, 2, 0);
    suggestionSlot_->hide();
    // Index 0 puts the suggestion above the groups and the category sections.
    processList_->stack()->insertWidget(0, suggestionSlot_);
    processScroll_ = new SizedScrollColumn(processList_, context_.timeline());
    processScroll_->setObjectName("processScroll");
    column->addWidget(processScroll_);

    emptyState_ = new QWidget;
    emptyState_->setObjectName("emptyState");
    auto* empty = new QVBoxLayout(emptyState_);
    empty->setContentsMargins(0, 28, 0, 28);
    empty->setSpacing(8);
    auto* glyph = new ProcessGlyph(ProcessCategory::node, GlyphPhase::stopped(), 26, context_.environment());
    empty->addWidget(glyph, 0, Qt::AlignHCenter);
    Language language = model_.language();
    auto* headline = new PlainLabel(12, QFont::Medium, PlainLabel::Tone::primary);
    headline->setText(uiText("Nada rodando por aqui", language));
    headline->setLineAlignment(Qt::AlignHCenter);
    empty->addWidget(headline, 0, Qt::AlignHCenter);
    auto* detail = new PlainLabel(11, QFont::Normal, PlainLabel::Tone::secondary);
    // The line break makes two centred lines, as PlainLabel breaks only there.
    detail->setText(uiText("Dev servers, containers e bancos aparecem\nsozinhos assim que começam a rodar.", language));
    detail->setLineAlignment(Qt::AlignHCenter);
    empty->addWidget(detail, 0, Qt::AlignHCenter);
    column->addWidget(emptyState_);
}

// The usage bar comes first, then the active list and the recent list, spaced 10 apart.
void PopoverView::buildSessionColumn() {
    sessionList_ = new QWidget;
    sessionList_->setObjectName("sessionList");
    auto* list = new QVBoxLayout(sessionList_);
    list->setContentsMargins(6, 0, 6, 8);
    list->setSpacing(10);
    usageBar_ = new ClaudeUsageBar(model_.language(), context_.clock());
    list->addWidget(usageBar_);
    sessions_ = std::make_unique<ClaudeSessionLists>(context_);
    list->addWidget(sessions_->activeBox());
    list->addWidget(sessions_->recentBox());
    sessionScroll_ = new SizedScrollColumn(sessionList_, context_.timeline());
    sessionScroll_->setObjectName("sessionScroll");
    sessionScroll_->setFixedWidth(sessionColumnWidth);
}

std::vector<ProcessSectionView*> PopoverView::sectionViews() const { return processList_->sectionViews(); }

ProcessSectionView* PopoverView::sectionView(const std::string& id) const { return processList_->sectionView(id); }

GroupsSectionView* PopoverView::groupsSection() const { return processList_->groupsSection(); }

void PopoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show needs this; later changes arrive through isPresentedChanged.
    if (!shownOnce_) {
        shownOnce_ = true;
        applyPresented();
    }
}

void PopoverView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed, nothing is under the pointer: the rows inside have ended their own hover; no focus outlives them.
    context_.linkFocus().setFocus(std::nullopt);
}

void PopoverView::applyPresented() {
    bool presented = model_.isPresented();
    // Keys are watched, and glyphs move, only while the popover is on screen.
    if (presented)
        keys_.start();
    else
        keys_.stop();
    context_.environment().setGlyphMotionPaused(!presented);
}

void PopoverView::applySuggestion() {
    const auto& suggestion = model_.suggestion();
    if (suggestion) {
        // An existing bar is reused and given the new suggestion; otherwise a bar is built into
        // the slot.
        if (suggestion_) {
            suggestion_->setSuggestion(*suggestion);
        } else {
            suggestion_ = new SuggestionBar(*suggestion, context_);
            suggestionSlot_->layout()->addWidget(suggestion_);
        }
        // Appearing again while a fade is running brings back a slot that was fading out.
        if (!suggestionSlot_->isVisible() || Transition::isFading(suggestionSlot_))
            Transition::appear(suggestionSlot_, context_.environment());
    } else if (suggestionSlot_->isVisible()) {
        Transition::disappear(suggestionSlot_, context_.environment(), [this] {
            // Gone for good unless a suggestion came back while it faded.
            if (suggestion_ && !model_.suggestion()) {
                suggestion_->deleteLater();
                // Cleared at once, so the next suggestion builds a new bar instead of reusing the
                // one being deleted.
                suggestion_ = nullptr;
            }
        });
    }
}

void PopoverView::applyColumns() {
    // Example: no sections but one group still shows the list, not the empty state. With no
    // sessions, the divider hides along with the session column.
    bool hasList = !model_.sections().empty() || !model_.groups().empty();
    processScroll_->setVisible(hasList);
    emptyState_->setVisible(!hasList);
    bool hasSessions = !model_.claudeSessions().empty();
    divider_->setVisible(hasSessions);
    sessionScroll_->setVisible(hasSessions);
}

ClaudeSessionRowView* PopoverView::sessionRow(const std::string& id) const { return sessions_->row(id); }

std::vector<ClaudeSessionRowView*> PopoverView::sessionRows() const { return sessions_->rows(); }

void PopoverView::applySessions() {
    sessions_->apply(model_.claudeSessions());
    // The caption is "Recentes" while active sessions are listed, and "Claude · recentes"
    // otherwise.
    sessions_->recentTitle()->setKey(sessions_->hasActive() ? "Recentes" : "Claude · recentes");
}

void PopoverView::applyUsage() {
    // The usage is passed in even while the bar is hidden; isShown decides whether the bar is
    // visible.
    usageBar_->setUsage(model_.claudePlan(), model_.claudeTokens());
    usageBar_->setVisible(ClaudeUsageBar::isShown(model_.claudePlan(), model_.claudeTokens()));
}

// Both undo accessors hand on what the strip reports.
UndoBar* PopoverView::undoBar() const { return undoStrip_->bar(); }

double PopoverView::undoReveal() const { return undoStrip_->reveal(); }

} // namespace ruvo
