#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/KeyedWidgets.h"

#include <QWidget>

#include <string>
#include <vector>

class QVBoxLayout;

namespace ruvo {

class ItemRowView;
class ViewContext;

// A column of item rows reconciled by id: a new list of rows keeps the widget of every id it still
// holds (with its hover, timers and glyph motion), hands it the new value only when that differs,
// adds rows for new ids and removes the rows of ids that left.
class ItemRowList : public QWidget {
    Q_OBJECT
public:
    explicit ItemRowList(ViewContext& context, QWidget* parent = nullptr);

    // Shows these rows in this order; the number of row widgets made, changed or removed.
    int setRows(const std::vector<AppModel::Row>& rows);
    void setSpacing(int spacing);

    ItemRowView* rowView(const std::string& id) const;
    // The row widgets in the order shown.
    std::vector<ItemRowView*> rowViews() const;

private:
    ViewContext& context_;
    QVBoxLayout* column_;
    KeyedWidgets<std::string, ItemRowView> views_;
};

} // namespace ruvo
