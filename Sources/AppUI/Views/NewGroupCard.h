#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/KeyedWidgets.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace ruvo {

class ViewContext;
class NewGroupCardRow;

// The inline form under the groups header: every row of the model as a tick box, ticked in start
// order, and "Criar grupo", which makes the group of the ticked items in that order.
class NewGroupCard : public QWidget {
    Q_OBJECT
public:
    NewGroupCard(ViewContext& context, std::function<void()> close, QWidget* parent = nullptr);

    // The ticked item ids, in the order they were ticked.
    const std::vector<std::string>& selection() const { return selection_; }
    // Ticks an id, or unticks it when ticked.
    void toggle(const std::string& id);
    // Closes the card and asks the model for the group of the ticked items.
    void create();
    // Closes the card without a group.
    void cancel();

    QPushButton* createButton() const { return create_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The tick box of a row id, or null.
    QWidget* rowButton(const std::string& id) const;
    // The 1-based start position of an id; 0 when not ticked.
    int position(const std::string& id) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyRows();
    void applySelection();

    ViewContext& context_;
    AppModel& model_;
    std::function<void()> close_;
    std::vector<std::string> selection_;
    KeyedWidgets<std::string, NewGroupCardRow> rows_;
    QPushButton* create_;
    QPushButton* cancel_;
};

} // namespace ruvo
