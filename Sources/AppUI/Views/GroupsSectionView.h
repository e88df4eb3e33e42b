#pragma once

#include "AppUI/AppModel.h"
#include "AppUI/Views/AnimatedValue.h"
#include "AppUI/Views/NewGroupCard.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QHBoxLayout;
class QVBoxLayout;

namespace ruvo {

class AnimationTimeline;
class CollapsibleTitle;
class GroupRowView;
class PlainButton;

// The "Grupos" section above the category sections: a collapsible title with its summary (or, with no
// group yet, a hint that dragging one item onto another makes one), the plus button that opens the
// new-group card, and one group row per group while the section is open.
class GroupsSectionView : public QWidget {
    Q_OBJECT
public:
    GroupsSectionView(AppModel& model, AnimationTimeline& timeline, QWidget* parent = nullptr);

    bool isCreating() const { return creating_; }
    void setCreating(bool creating);
    bool isHovering() const { return hovering_; }
    void setHovering(bool hovering);
    bool isCollapsed() const;
    // The number of groups alone, or "%lld · %lld rodando" with the active groups.
    QString summary() const;

    CollapsibleTitle* title() const { return title_; }
    QWidget* hint() const { return hint_; }
    PlainButton* newGroupButton() const { return plus_; }
    NewGroupCard* card() const { return card_; }
    GroupRowView* groupView(const Uuid& id) const;
    QWidget* groupsView() const { return groupsView_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateHeader();
    void updateCollapsed(bool animated);
    void updateGroups();

    AppModel& model_;
    AnimationTimeline& timeline_;
    bool hovering_ = false;
    bool creating_ = false;
    bool collapsed_ = false;
    QWidget* hint_;
    CollapsibleTitle* title_;
    PlainButton* plus_;
    AnimatedValue plusAngle_;
    QVBoxLayout* column_;
    QPointer<NewGroupCard> card_;
    QWidget* groupsView_;
    QVBoxLayout* groupsLayout_;
    std::map<Uuid, GroupRowView*> groupViews_;
};

} // namespace ruvo
