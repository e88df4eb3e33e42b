#include "AppUI/Views/GroupsSectionView.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/GroupRowView.h"
#include "AppUI/Views/NewGroupCard.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/Transition.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace ruvo {
namespace {

constexpr int headerHeight = 18;

} // namespace

GroupsSectionView::GroupsSectionView(AppModel& model, AnimationTimeline& timeline, QWidget* parent)
    : QWidget(parent), model_(model), timeline_(timeline) {
    setObjectName("groupsSection");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Language language = model_.language();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(1);

    auto* header = new QWidget;
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 8, 0);
    headerRow->setSpacing(6);

    // Without groups: "Grupos" and, fainter, how to make one; not clickable.
    hint_ = new QWidget;
    hint_->setObjectName("groupsHint");
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(CollapsibleTitle::captionMargins());
    hintRow->setSpacing(5);
    auto* caption = new PlainLabel(11, QFont::Medium, PlainLabel::Tone::tertiary);
    caption->setText(QString::fromStdString(Localization::text("Grupos", language)));
    auto* hintText = new PlainLabel(11, QFont::Medium, PlainLabel::Tone::quaternary);
    hintText->setText(QString::fromStdString(Localization::text("arraste um item sobre outro", language)));
    hintRow->addWidget(caption);
    hintRow->addWidget(hintText);
    headerRow->addWidget(hint_, 0, Qt::AlignVCenter);

    title_ = new CollapsibleTitle(language);
    title_->setObjectName("sectionTitle");
    title_->setTitle(QString::fromStdString(Localization::text("Grupos", language)));
    headerRow->addWidget(title_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);

    plus_ = new PlainButton(QString(), Look::font(font(), 10, QFont::DemiBold), PlainButton::Tone::secondary);
    plus_->setObjectName("newGroupButton");
    plus_->setSymbol("plus", 10, Symbols::Weight::semibold);
    // The whole 18 by 18 frame takes clicks.
    plus_->setFixedSize(18, 18);
    headerRow->addWidget(plus_, 0, Qt::AlignVCenter);
    column_->addWidget(header);

    groupsView_ = new QWidget;
    groupsView_->setObjectName("groupRows");
    groupsLayout_ = new QVBoxLayout(groupsView_);
    groupsLayout_->setContentsMargins(0, 0, 0, 0);
    groupsLayout_->setSpacing(1);
    column_->addWidget(groupsView_);

    plusAngle_.setSpring(Look::rowSpring());
    connect(&plusAngle_, &AnimatedValue::valueChanged, plus_, [this](double angle) { plus_->setRotation(angle); });
    connect(plus_, &QAbstractButton::clicked, this, [this] { setCreating(!creating_); });
    connect(title_, &QAbstractButton::clicked, this, [this] { model_.toggleCollapsed(AppModel::groupsSectionID); });
    connect(&model_, &AppModel::groupsChanged, this, [this] {
        updateHeader();
        updateGroups();
    });
    connect(&model_, &AppModel::collapsedSectionsChanged, this, [this] { updateCollapsed(true); });

    updateCollapsed(false);
    updateHeader();
    updateGroups();
    setCreating(false);
}

bool GroupsSectionView::isCollapsed() const { return collapsed_; }

QString GroupsSectionView::summary() const {
    const auto& groups = model_.groups();
    int active =
        int(std::count_if(groups.begin(), groups.end(), [](const AppModel::GroupRow& row) { return row.isActive; }));
    return ProcessSectionView::summary(int(groups.size()), active, model_.language());
}

GroupRowView* GroupsSectionView::groupView(const Uuid& id) const {
    auto found = groupViews_.find(id);
    return found == groupViews_.end() ? nullptr : found->second;
}

void GroupsSectionView::setCreating(bool creating) {
    bool animated = Transition::animates(this);
    creating_ = creating;
    plusAngle_.moveTo(creating ? 45 : 0, animated ? AnimatedValue::Motion::spring : AnimatedValue::Motion::immediate);
    plus_->setToolTip(
        QString::fromStdString(Localization::text(creating ? "Cancelar" : "Novo grupo", model_.language())));
    if (creating && !card_) {
        // A new card each time: a cancelled selection is not remembered.
        card_ = new NewGroupCard(model_, [this] { setCreating(false); });
        card_->hide();
        column_->insertWidget(1, card_);
        if (animated)
            Transition::appear(card_);
        else
            card_->show();
        card_->setFocus(Qt::OtherFocusReason);
    } else if (!creating && card_) {
        QPointer<NewGroupCard> leaving = card_;
        card_ = nullptr;
        Transition::disappear(leaving, [leaving] {
            if (leaving) leaving->deleteLater();
        });
    }
}

void GroupsSectionView::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    title_->setHovering(hovering, Transition::animates(this));
}

void GroupsSectionView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void GroupsSectionView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void GroupsSectionView::updateHeader() {
    bool hasGroups = !model_.groups().empty();
    hint_->setVisible(!hasGroups);
    title_->setVisible(hasGroups);
    title_->setSummary(summary());
}

void GroupsSectionView::updateCollapsed(bool animated) {
    bool collapsed = model_.collapsedSections().contains(AppModel::groupsSectionID);
    if (collapsed == collapsed_ && title_->isCollapsed() == collapsed) return;
    collapsed_ = collapsed;
    animated = animated && Transition::animates(this);
    title_->setCollapsed(collapsed, animated);
    if (collapsed) {
        if (animated)
            Transition::disappear(groupsView_);
        else
            groupsView_->hide();
    } else {
        if (animated)
            Transition::appear(groupsView_);
        else
            groupsView_->show();
    }
}

void GroupsSectionView::updateGroups() {
    const auto& groups = model_.groups();
    std::map<Uuid, GroupRowView*> kept;
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const AppModel::GroupRow& row = groups[index];
        GroupRowView* widget;
        if (auto found = groupViews_.find(row.id()); found != groupViews_.end()) {
            widget = found->second;
            widget->setRow(row);
            groupViews_.erase(found);
        } else {
            widget = new GroupRowView(row, model_, timeline_);
        }
        kept.emplace(row.id(), widget);
        if (groupsLayout_->indexOf(widget) != int(index)) {
            groupsLayout_->removeWidget(widget);
            groupsLayout_->insertWidget(int(index), widget);
        }
    }
    for (auto& [id, widget] : groupViews_) {
        groupsLayout_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    groupViews_ = std::move(kept);
}

} // namespace ruvo
