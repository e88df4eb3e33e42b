#include "AppUI/Views/ItemRowList.h"

#include "AppUI/Views/ItemRowView.h"

#include <QVBoxLayout>

#include <set>

namespace ruvo {

ItemRowList::ItemRowList(AppModel& model, AnimationTimeline& timeline, QWidget* parent)
    : QWidget(parent), model_(model), timeline_(timeline) {
    setObjectName("itemRowList");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void ItemRowList::setSpacing(int spacing) { column_->setSpacing(spacing); }

int ItemRowList::setRows(const std::vector<AppModel::Row>& rows) {
    int touched = 0;
    std::vector<std::string> order;
    order.reserve(rows.size());
    std::set<std::string> seen;
    for (const auto& row : rows) {
        // Ids are unique within a refresh; a repeat would only show the first.
        if (!seen.insert(row.item.id).second) continue;
        order.push_back(row.item.id);
        auto found = views_.find(row.item.id);
        if (found == views_.end()) {
            views_.emplace(row.item.id, new ItemRowView(row, model_, timeline_, this));
            ++touched;
        } else if (found->second->setRow(row)) {
            ++touched;
        } else {
            // Unchanged rows only bring their uptime up to date.
            found->second->refreshTime();
        }
    }
    for (auto it = views_.begin(); it != views_.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        // Later: the row may be the one whose event led to this change.
        column_->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater();
        it = views_.erase(it);
        ++touched;
    }
    if (order != order_) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            ItemRowView* view = views_.at(order[i]);
            if (column_->indexOf(view) != int(i)) {
                column_->removeWidget(view);
                column_->insertWidget(int(i), view);
            }
            view->show();
        }
        order_ = std::move(order);
    }
    return touched;
}

ItemRowView* ItemRowList::rowView(const std::string& id) const {
    auto found = views_.find(id);
    return found == views_.end() ? nullptr : found->second;
}

std::vector<ItemRowView*> ItemRowList::rowViews() const {
    std::vector<ItemRowView*> views;
    for (const auto& id : order_) views.push_back(views_.at(id));
    return views;
}

} // namespace ruvo
