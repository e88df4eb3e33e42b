#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/KeyedWidgets.h"
#include "AppUI/Views/AnimatedValue.h"
#include "AppUI/Views/CollapsibleSection.h"
#include "AppUI/Views/NewGroupCard.h"

#include <QPointer>

namespace ruvo {

class AnimationTimeline;
class GroupRowView;
class PlainButton;
class UnfoldingPanel;

// The "Grupos" section above the category sections: a collapsible title with its summary (or, with no
// group yet, a hint that dragging one item onto another makes one), the plus button that opens the
// new-group card, and one group row per group while the section is open.
class GroupsSectionView : public CollapsibleSection {
    Q_OBJECT
public:
    GroupsSectionView(AppModel& model, AnimationTimeline& timeline, QWidget* parent = nullptr);

    bool isCreating() const { return creating_; }
    void setCreating(bool creating);
    // The number of groups alone, or "%lld · %lld rodando" with the active groups.
    QString summary() const;

    QWidget* hint() const { return hint_; }
    PlainButton* newGroupButton() const { return plus_; }
    NewGroupCard* card() const { return card_; }
    // Where the card opens and closes under the header.
    UnfoldingPanel* cardPanel() const { return cardPanel_; }
    GroupRowView* groupView(const Uuid& id) const;
    QWidget* groupsView() const { return groupsView_; }

protected:
    bool hasBody() const override;

private:
    void updateHeader();
    void updateGroups();

    bool creating_ = false;
    QWidget* hint_;
    PlainButton* plus_;
    AnimatedValue plusAngle_;
    UnfoldingPanel* cardPanel_;
    QPointer<NewGroupCard> card_;
    QWidget* groupsView_;
    KeyedWidgets<Uuid, GroupRowView> groupViews_;
};

} // namespace ruvo
