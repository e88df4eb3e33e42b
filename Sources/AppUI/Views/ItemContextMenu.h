#pragma once

#include "AppModel/AppModel.h"

#include <QMenu>

namespace ruvo {

class ViewContext;
// The secondary-click menu of an item row: run control for the row's phase, pin, rename and grouping
// for items that can start, and removal of a stopped, unpinned item. Built from the row value and
// the model's groups when it opens; every entry is one model operation, run once the menu is done with the click.
class ItemContextMenu : public QMenu {
    Q_OBJECT
public:
    ItemContextMenu(const AppModel::Row& row, ViewContext& context, QWidget* parent = nullptr);
};

} // namespace ruvo
