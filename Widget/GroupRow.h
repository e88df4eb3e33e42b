#pragma once

#include "Base/Localization.h"
#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetGroup.h"
#include "Widget/WidgetRowState.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace ruvo {

class ToggleButton;
class WidgetSymbol;
class WidgetText;

// One group: its symbol, name and detail, and its start/stop button.
class GroupRow : public QWidget {
    Q_OBJECT

public:
    GroupRow(WidgetGroup group, std::optional<WidgetCommand::Action> pending, bool compact, Language language,
             QWidget* parent = nullptr);

    // The transition, else the pending command, else how many members run.
    static QString detail(const WidgetGroup& group, std::optional<WidgetCommand::Action> pending, Language language);
    // Lit while a member runs or the group is starting (published, or asked for without a transition).
    static bool isLit(const WidgetGroup& group, std::optional<WidgetCommand::Action> pending);

    const WidgetGroup& group() const { return group_; }
    WidgetRowState state() const { return state_; }
    bool lit() const { return lit_; }
    ToggleButton& button() const { return *button_; }
    WidgetSymbol& symbol() const { return *symbol_; }
    WidgetText& title() const { return *title_; }
    WidgetText* detailText() const { return detail_; }

signals:
    void toggleRequested(QString itemID, bool start);

private:
    WidgetGroup group_;
    WidgetRowState state_;
    bool lit_;
    WidgetSymbol* symbol_ = nullptr;
    WidgetText* title_ = nullptr;
    WidgetText* detail_ = nullptr;
    ToggleButton* button_ = nullptr;
};

} // namespace ruvo
