/*
 * Stacks the groups section above a box holding one ProcessSectionView per model section, matched
 * to the sections by id. A change of sections reconciles the views and re-checks the groups
 * section; a change of groups re-checks only the groups section. Both checks run once at
 * construction.
 */
#include "AppUI/Views/ProcessColumn.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/ViewContext.h"

#include <QVBoxLayout>

namespace ruvo {

ProcessColumn::ProcessColumn(ViewContext& context, int spacing, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model()) {
    stack_ = Look::stack(this, spacing);
    groups_ = new GroupsSectionView(context_);
    stack_->addWidget(groups_);
    sectionsBox_ = new QWidget;
    sectionsLayout_ = Look::stack(sectionsBox_, spacing);
    // The keyed set adds and finds its views in the sections layout, so the layout's order is the
    // order in which they are shown.
    sections_ = KeyedWidgets<std::string, ProcessSectionView>(sectionsLayout_);
    stack_->addWidget(sectionsBox_);

    connect(&model_, &AppModel::sectionsChanged, this, [this] {
        applySections();
        applyGroupsSection();
    });
    connect(&model_, &AppModel::groupsChanged, this, &ProcessColumn::applyGroupsSection);
    applySections();
    applyGroupsSection();
}

std::vector<ProcessSectionView*> ProcessColumn::sectionViews() const {
    std::vector<ProcessSectionView*> views;
    for (int i = 0; i < sectionsLayout_->count(); ++i)
        if (auto* view = qobject_cast<ProcessSectionView*>(sectionsLayout_->itemAt(i)->widget())) views.push_back(view);
    return views;
}

void ProcessColumn::applySections() {
    // Views are keyed by section id: a new id gets a new view, and an id that already has a view
    // gets the new section through setSection.
    sections_.reconcile(
        model_.sections(), [](const AppModel::Section& section) { return section.id(); },
        [this](const AppModel::Section& section) { return new ProcessSectionView(section, context_); },
        [](ProcessSectionView& view, const AppModel::Section& section) { view.setSection(section); });
    // A hidden empty box takes no slot, and so no spacing, in the stack.
    sectionsBox_->setVisible(!sections_.empty());
}

void ProcessColumn::applyGroupsSection() {
    // With no group, the section shows only once there are two rows to drag one onto the other.
    std::size_t rows = 0;
    for (const auto& section : model_.sections()) rows += section.rows.size();
    groups_->setVisible(!model_.groups().empty() || rows >= 2);
}

} // namespace ruvo
