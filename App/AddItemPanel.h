#pragma once

#include "AppUI/AddItem/AddItemForm.h"
#include "AppUI/Views/ViewContext.h"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace ruvo {

class AddItemView;
class AppModel;
class ViewEnvironment;

// The floating panel of the add-item form: a frameless, translucent tool window over every other,
// on every desktop and never in the taskbar or pager. It is shown near the top of the screen under
// the pointer, keeps its top edge while the form grows or shrinks, and hides when another window
// takes the keyboard, unless that is the folder chooser or another modal window of the application.
// It owns the one form of the run, so what was typed survives hiding. Main thread only.
class AddItemPanelController : public QObject {
    Q_OBJECT
public:
    // The top edge stands this fraction of the available height below its top.
    static constexpr double topFraction = 0.22;

    // Where the panel's top-left corner goes on a screen whose available area is `available`: centred
    // across it, the top edge 22 % of its height down.
    static QPointF placement(const QRectF& available, double panelWidth);

    // The model and the environment (the shell's root) outlive the controller.
    AddItemPanelController(AppModel& model, const ViewEnvironment& environment, QObject* parent = nullptr);
    ~AddItemPanelController() override;

    // Builds the panel on first use, places it on the screen under the pointer and gives it the
    // keyboard; `eventTime` is the server time of the key that asked for it (0 when none).
    void show(uint32_t eventTime = 0);
    // Hides the panel; the form keeps its entries.
    void hide();
    bool isVisible() const;

    AddItemForm& form() { return form_; }
    // Absent until the first `show()`.
    QWidget* panel() const;
    AddItemView* view() const { return view_; }
    // Where the top edge stays, in global coordinates; absent until the first `show()`.
    std::optional<int> pinnedTop() const { return pinnedTop_; }

private:
    class Panel;

    void makePanel();
    void panelResized();
    void panelMoved();
    void panelResignedKey();

    // The panel's views are built with it.
    ViewContext context_;
    AddItemForm form_;
    std::unique_ptr<Panel> panel_;
    AddItemView* view_ = nullptr;
    std::optional<int> pinnedTop_;
};

} // namespace ruvo
