#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/KeyedWidgets.h"

#include <QWidget>

#include <string>
#include <vector>

namespace ruvo {

class InlineNameField;
class MiniSwitch;
class RowBackground;
class SymbolLabel;
class ViewTextLine;
class UnfoldingPanel;
class ViewContext;

// One user group as a rounded card: a folder symbol, the group's name, a status of its members and a
// switch that starts or stops them all; a click on the header unfolds the numbered member list. Items
// dropped on the card join the group; the card's menu renames or deletes it, each member line's menu
// moves the member or takes it out. Everything it changes goes through the model.
class GroupRowView : public QWidget {
    Q_OBJECT
public:
    GroupRowView(AppModel::GroupRow row, ViewContext& context, QWidget* parent = nullptr);
    ~GroupRowView() override;

    const AppModel::GroupRow& row() const { return row_; }
    // Shows a new value of the group; false when it is the same.
    bool setRow(AppModel::GroupRow row);
    int updateCount() const { return updateCount_; }

    // "group:" and the group's upper-case UUID: its key in the model's expansion and rename.
    std::string key() const;
    static std::string key(const Uuid& groupID);
    // The member status line for these counts.
    static std::string statusText(const AppModel::GroupRow& row, Language language);

    bool isExpanded() const;
    bool isHovering() const { return hovering_; }
    bool isDropTarget() const { return dropTarget_; }
    QString status() const;

    // Flips the group: stops it when it counts as started, else starts it.
    void flip();
    void toggleExpansion();
    // The card's menu, and the menu of the member at `index`; an entry acts once the menu is done with the click, and
    // the card's hover ends while a menu has the pointer.
    QMenu* makeMenu(QWidget* parent);
    QMenu* makeMemberMenu(int index, QWidget* parent);

    MiniSwitch* switchControl() const { return switch_; }
    UnfoldingPanel* memberPanel() const { return memberPanel_; }
    InlineNameField* nameField() const { return nameField_; }
    // The member lines shown now, in order.
    std::vector<QWidget*> memberLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class MemberLine;

    void build();
    void applyHeader();
    void applyMembers();
    void applyExpansion(bool animated);
    void applyRenaming();
    void applyBackground();
    void endHover();

    AppModel::GroupRow row_;
    ViewContext& context_;
    AppModel& model_;
    int updateCount_ = 0;
    bool hovering_ = false;
    bool dropTarget_ = false;

    RowBackground* background_;
    QWidget* header_ = nullptr;
    SymbolLabel* folder_ = nullptr;
    QWidget* nameLine_ = nullptr;
    ViewTextLine* name_ = nullptr;
    InlineNameField* nameField_ = nullptr;
    ViewTextLine* status_ = nullptr;
    MiniSwitch* switch_ = nullptr;
    QWidget* spinnerFrame_ = nullptr;
    UnfoldingPanel* memberPanel_ = nullptr;
    QWidget* memberList_ = nullptr;
    QWidget* emptyHint_ = nullptr;
    KeyedWidgets<std::string, MemberLine> memberLines_;
};

} // namespace ruvo
