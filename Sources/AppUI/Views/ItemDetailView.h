#pragma once

#include "AppModel/AppModel.h"
#include "AppUI/Support/KeyedWidgets.h"
#include "Base/DisplayLocale.h"
#include "ProcessCore/Model/ResourceUsage.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace ruvo {

class PlainButton;
class ViewContext;
// The panel under an expanded item row: facts about the item (command, folder, process id, ports,
// uptime, CPU and memory) and buttons that open a terminal in its folder, open its port in the
// browser and copy its command. It reads only the row and the usage it is given.
class ItemDetailView : public QWidget {
    Q_OBJECT
public:
    // One fact row: its label and its value as shown.
    struct Fact {
        enum class Kind { command, folder, plain };
        std::string label;
        std::string value;
        Kind kind = Kind::plain;
        bool operator==(const Fact&) const = default;
    };
    enum class Button { terminal, browser, copy };

    // The language comes from the model, the home folder and the clock from the context.
    explicit ItemDetailView(ViewContext& context, QWidget* parent = nullptr);

    const AppModel::Row& row() const { return row_; }
    const std::optional<ResourceUsage>& usage() const { return usage_; }
    // Shows this row with its resource usage; rebuilt only when they differ from the shown ones.
    void setRow(const AppModel::Row& row, const std::optional<ResourceUsage>& usage);
    // Shows the facts again as of the wall clock now (the uptime moves on).
    void applyTime();

    // What the panel shows, as pure functions of its inputs.
    static std::vector<Fact> facts(const AppModel::Row& row, const std::optional<ResourceUsage>& usage, Date now,
                                   const std::string& home, const DisplayLocale& locale);
    static std::vector<Button> buttons(const AppModel::Row& row);
    // The command words, or the signature's when the item has none, joined by spaces.
    static std::string commandText(const DetectedItem& item);
    // The launch command when there is one, else the command words.
    static std::string copyText(const DetectedItem& item);

    void perform(Button button);

private:
    class FactRow;

    // Brings the facts and buttons in line with the row, its usage and the clock: kept by label and by button,
    // their values set in place.
    void apply();

    ViewContext& context_;
    AppModel& model_;
    AppModel::Row row_;
    std::optional<ResourceUsage> usage_;
    bool built_ = false;
    std::vector<Fact> shownFacts_;
    std::vector<Button> shownButtons_;
    QVBoxLayout* factsLayout_;
    KeyedWidgets<std::string, FactRow> factRows_;
    QHBoxLayout* buttonLine_;
    KeyedWidgets<Button, PlainButton> buttonViews_;
};

} // namespace ruvo
