#pragma once

#include "Base/Date.h"
#include "Base/Localization.h"
#include "SharedState/WidgetCommand.h"
#include "SharedState/WidgetItem.h"
#include "Widget/WidgetRowState.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace ruvo {

class ToggleButton;
class WidgetGlyph;
class WidgetText;

// One item: its glyph, title and detail, and its start/stop button.
class ItemRow : public QWidget {
    Q_OBJECT

public:
    ItemRow(WidgetItem item, std::optional<WidgetCommand::Action> pending, bool compact, Language language, Date now,
            QWidget* parent = nullptr);

    // The second line: the transition, else the pending command, else for a running item the port part
    // (":3000 · ") and the time since its start, for a stopped one "Parado". A running item without a
    // start time shows its port part alone (":3000"), or nothing without a port.
    static QString detail(const WidgetItem& item, std::optional<WidgetCommand::Action> pending, Date now,
                          Language language);

    const WidgetItem& item() const { return item_; }
    WidgetRowState state() const { return state_; }
    ToggleButton& button() const { return *button_; }
    WidgetGlyph& glyph() const { return *glyph_; }
    WidgetText& title() const { return *title_; }
    // Absent in a compact row.
    WidgetText* detailText() const { return detail_; }

    // Redraws the time since the start.
    void setNow(Date now);

signals:
    void toggleRequested(QString itemID, bool start);

private:
    WidgetItem item_;
    std::optional<WidgetCommand::Action> pending_;
    Language language_;
    WidgetRowState state_;
    WidgetGlyph* glyph_ = nullptr;
    WidgetText* title_ = nullptr;
    WidgetText* detail_ = nullptr;
    ToggleButton* button_ = nullptr;
};

} // namespace ruvo
