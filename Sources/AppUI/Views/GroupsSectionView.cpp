/*
 * Builds the groups section: a header that shows either a faint hint (when there are no groups) or
 * the collapsible title with its summary, a plus button that opens and closes a new-group card in
 * an unfolding panel, and a body with one row per model group, matched by id. When the model emits
 * groupsChanged, the header is refreshed first and then the rows. After the rows change, applyBody
 * runs, and it depends on hasBody. setCreating is the only place that changes the plus button's
 * angle, its tooltip and the card's lifetime.
 */
#include "AppUI/Views/GroupsSectionView.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/NewGroupCard.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SectionHeader.h"
#include "AppUI/Views/Transition.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "DesktopKit/UiText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace ruvo {
GroupsSectionView::GroupsSectionView(ViewContext& context, QWidget* parent)
    : CollapsibleSection(context, AppModel::groupsSectionID, parent), plusAngle_(context.timeline(), this) {
    setObjectName("groupsSection");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Language language = model_.language();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    auto* header = new SectionHeader(6);

    // Without groups: "Grupos" and, fainter, how to make one; not clickable.
    hint_ = new QWidget;
    hint_->setObjectName("groupsHint");
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(CollapsibleTitle::captionMargins());
    hintRow->setSpacing(CollapsibleTitle::captionSpacing);
    auto* caption = new PlainLabel(11, QFont::Medium, PlainLabel::Tone::tertiary);
    caption->setText(uiText("Grupos", language));
    auto* hintText = new PlainLabel(11, QFont::Medium, PlainLabel::Tone::quaternary);
    hintText->setText(uiText("arraste um item sobre outro", language));
    hintRow->addWidget(caption);
    hintRow->addWidget(hintText);
    header->addLeading(hint_);

    title()->setTitle(uiText("Grupos", language));
    header->addLeading(title());

    plus_ = new PlainButton(QString(), Look::font(font(), 10, QFont::DemiBold), PlainButton::Tone::secondary);
    plus_->setObjectName("newGroupButton");
    plus_->setSymbol("plus", 10, Symbols::Weight::semibold);
    // The whole 18 by 18 frame takes clicks.
    plus_->setFixedSize(18, 18);
    header->addTrailing(plus_);
    column->addWidget(header);

    // The card comes down from 4 points above while fading in, and leaves the same way.
    cardPanel_ = new UnfoldingPanel(Look::unfoldOffset, timeline_);
    cardPanel_->setObjectName("newGroupCardPanel");
    // The content is removed only after folding ends, so the card stays visible while it slides
    // away. If a new card was opened in the meantime, card_ is set again and the panel keeps that
    // card.
    connect(cardPanel_, &UnfoldingPanel::folded, this, [this] {
        if (!card_) cardPanel_->setContent(nullptr);
    });
    column->addWidget(cardPanel_);

    groupsView_ = new QWidget;
    groupsView_->setObjectName("groupRows");
    auto* groupsLayout = new QVBoxLayout(groupsView_);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->setSpacing(1);
    // Row views are keyed by group id and inserted into groupsLayout, so rows that already exist
    // are updated in place rather than rebuilt.
    groupViews_ = KeyedWidgets<Uuid, GroupRowView>(groupsLayout);
    column->addWidget(setBody(groupsView_));

    plusAngle_.setSpring(Look::rowSpring());
    connect(&plusAngle_, &AnimatedValue::valueChanged, plus_, [this](double angle) { plus_->setRotation(angle); });
    // The button toggles: a click while creating cancels, and any other click opens the card.
    connect(plus_, &QAbstractButton::clicked, this, [this] { setCreating(!creating_); });
    connect(&model_, &AppModel::groupsChanged, this, [this] {
        applyHeader();
        applyGroups();
    });

    // The initial pass sets the header and rows and leaves the button at 0 degrees with the "Novo
    // grupo" tooltip. card_ is still null, so nothing folds.
    applyHeader();
    applyGroups();
    setCreating(false);
}

QString GroupsSectionView::summary() const {
    const auto& groups = model_.groups();
    int active =
        int(std::count_if(groups.begin(), groups.end(), [](const AppModel::GroupRow& row) { return row.isActive; }));
    return ProcessSectionView::summary(int(groups.size()), active, model_.language());
}

GroupRowView* GroupsSectionView::groupView(const Uuid& id) const { return groupViews_.find(id); }

void GroupsSectionView::setCreating(bool creating) {
    // This is decided once per call, so the angle and the panel share the same choice between
    // spring and immediate motion.
    bool animated = Transition::animates(this, context_.environment());
    creating_ = creating;
    plusAngle_.moveTo(creating ? 45 : 0, animated ? AnimatedValue::Motion::spring : AnimatedValue::Motion::immediate);
    plus_->setToolTip(uiText(creating ? "Cancelar" : "Novo grupo", model_.language()));
    // A card is made only when none exists, so calling setCreating(true) twice keeps the first
    // card. The card closes itself through the callback, which calls setCreating(false).
    if (creating && !card_) {
        // A new card each time: a cancelled selection is not remembered.
        card_ = new NewGroupCard(context_, [this] { setCreating(false); });
        cardPanel_->setContent(card_);
        cardPanel_->setUnfolded(true, animated);
        card_->setFocus(Qt::OtherFocusReason);
    } else if (!creating && card_) {
        // card_ is cleared before the panel folds, so the folded handler finds it null and drops
        // the content.
        card_ = nullptr;
        cardPanel_->setUnfolded(false, animated);
    }
}

void GroupsSectionView::applyHeader() {
    bool hasGroups = !model_.groups().empty();
    hint_->setVisible(!hasGroups);
    // The hint and the title replace each other: exactly one of them is visible.
    title()->setVisible(hasGroups);
    title()->setSummary(summary());
}

void GroupsSectionView::applyGroups() {
    // Groups are keyed by id. New ids get a GroupRowView, ids still present are updated through
    // setRow, and the model's order is what the reconcile receives.
    groupViews_.reconcile(
        model_.groups(), [](const AppModel::GroupRow& row) { return row.id(); },
        [this](const AppModel::GroupRow& row) { return new GroupRowView(row, context_); },
        [](GroupRowView& view, const AppModel::GroupRow& row) { view.setRow(row); });
    // applyBody must run after the reconcile, because hasBody reads the updated row set.
    applyBody();
}

// There is a body only while at least one group row exists, so an empty section has nothing to
// unfold.
bool GroupsSectionView::hasBody() const { return !groupViews_.empty(); }

} // namespace ruvo
