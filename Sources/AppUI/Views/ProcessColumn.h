#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/KeyedWidgets.h"

#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace ruvo {

class GroupsSectionView;
class ProcessSectionView;
class ViewContext;

// The list of the process column, alike in the popover and the desktop panel: the groups section, shown once
// there is a group or two rows to drag one onto the other, then one section per category, kept by id. What a
// container puts around the list (a suggestion before it, an empty state after it) goes into its stack.
class ProcessColumn : public QWidget {
    Q_OBJECT
public:
    // `spacing` between the parts of the stack and between the sections. The context outlives the column.
    ProcessColumn(ViewContext& context, int spacing, QWidget* parent = nullptr);

    QVBoxLayout* stack() const { return stack_; }
    GroupsSectionView* groupsSection() const { return groups_; }
    // The sections in the order shown.
    std::vector<ProcessSectionView*> sectionViews() const;
    ProcessSectionView* sectionView(const std::string& id) const { return sections_.find(id); }

private:
    void applySections();
    void applyGroupsSection();

    ViewContext& context_;
    AppModel& model_;
    QVBoxLayout* stack_;
    GroupsSectionView* groups_;
    QWidget* sectionsBox_;
    QVBoxLayout* sectionsLayout_;
    KeyedWidgets<std::string, ProcessSectionView> sections_;
};

} // namespace ruvo
