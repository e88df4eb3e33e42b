/*
 * Holds a zero-margin vertical column of ItemRowView widgets keyed by item id and brings it in
 * line with each new row list through KeyedWidgets::reconcile. New ids get a widget that is
 * created and shown at once; kept ids pass their new value on, or only refresh the time when the
 * value is equal. rowViews reads the widgets back in layout order.
 */
#include "AppUI/Views/ItemRowList.h"

#include "AppUI/Views/ItemRowView.h"

#include <QVBoxLayout>

namespace ruvo {

ItemRowList::ItemRowList(ViewContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName("itemRowList");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    views_ = KeyedWidgets<std::string, ItemRowView>(column_);
}

void ItemRowList::setSpacing(int spacing) { column_->setSpacing(spacing); }

int ItemRowList::setRows(const std::vector<AppModel::Row>& rows) {
    int touched = 0;
    std::size_t kept = 0;
    std::size_t before = views_.widgets().size();
    std::vector<ItemRowView*> made;
    views_.reconcile(
        rows, [](const AppModel::Row& row) { return row.item.id; },
        [&](const AppModel::Row& row) { return made.emplace_back(new ItemRowView(row, context_, this)); },
        [&](ItemRowView& view, const AppModel::Row& row) {
            ++kept;
            // Unchanged rows only bring their uptime up to date.
            if (view.setRow(row))
                ++touched;
            else
                view.applyTime();
        });
    // Shown now: the layout alone would show them only on the next turn of the event loop.
    for (ItemRowView* view : made) view->show();
    // Counts changed, new and removed widgets. With 5 shown and a new list of 4 that holds 3 old
    // ids, 1 of them changed, the result is 1 + 1 + (5 - 3) = 4.
    return touched + int(made.size()) + int(before - kept);
}

ItemRowView* ItemRowList::rowView(const std::string& id) const { return views_.find(id); }

std::vector<ItemRowView*> ItemRowList::rowViews() const {
    std::vector<ItemRowView*> views;
    for (int i = 0; i < column_->count(); ++i)
        if (auto* view = qobject_cast<ItemRowView*>(column_->itemAt(i)->widget())) views.push_back(view);
    return views;
}

} // namespace ruvo
