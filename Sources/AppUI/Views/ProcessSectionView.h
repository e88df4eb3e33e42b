#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Views/AnimatedValue.h"
#include "AppUI/Views/CollapsibleSection.h"

#include <string>

namespace ruvo {

class AnimationTimeline;
class ItemRowList;
class ItemRowView;
class PlainButton;

// One category section of the process list: its collapsible title with the running summary, the
// bulk start and stop buttons while the pointer is over the section, and one item row per row
// unless the section is collapsed. Stops force while the environment's isForcing is set.
class ProcessSectionView : public CollapsibleSection {
    Q_OBJECT
public:
    ProcessSectionView(AppModel::Section section, AppModel& model, AnimationTimeline& timeline,
                       QWidget* parent = nullptr);

    const AppModel::Section& section() const { return section_; }
    // Updates the title, the buttons and the rows; rows keep their widgets by id.
    void setSection(AppModel::Section section);

    bool canStart() const;
    bool canStop() const;
    QString summary() const;

    PlainButton* startButton() const { return startButton_; }
    PlainButton* stopButton() const { return stopButton_; }
    // The row of an id, or null.
    ItemRowView* rowView(const std::string& id) const;
    ItemRowList* rowsView() const { return rows_; }

    // "%lld · %lld rodando" with the count and the running count, or the bare count.
    static QString summary(int count, int running, Language language);

protected:
    void hoverChanged(bool animated) override;
    bool event(QEvent* event) override;

private:
    void updateHeader();
    void updateButtons();
    void updateRows();
    void bulkStart();
    void bulkStop();

    AppModel::Section section_;
    bool forcing_ = false;
    PlainButton* startButton_;
    PlainButton* stopButton_;
    AnimatedValue buttonsOpacity_;
    ItemRowList* rows_;
};

} // namespace ruvo
