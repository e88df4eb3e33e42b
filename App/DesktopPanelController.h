#pragma once

#include "App/DesktopPanel.h"
#include "App/DesktopPanelGeometry.h"
#include "AppUI/Support/AppPreferences.h"
#include "Platform/Preferences.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace ruvo {

class AppModel;
class DesktopPanelGlass;
class DesktopPanelRootWatch;
class TimelineAnimation;
class ViewContext;
class ViewEnvironment;

struct DesktopPanelOptions {
    using ContentFactory = std::function<std::unique_ptr<QWidget>(
        ViewContext& context, std::function<void()> onToggleLayout, std::function<void()> onOpenSettings)>;
    // Builds the view inside the glass; the desktop panel view by default.
    ContentFactory makeContent;
    // Whether the window appears in taskbars and pagers in app mode; "showDockIcon" when empty.
    std::function<bool()> showDockIcon;
};

// The optional desktop panel: builds, places and shows its window, switches it between the two window modes (an
// ordinary window, or one kept below the others on every desktop, out of taskbars and pagers), raises it on request,
// darkens its glass while the user looks at the bare desktop (desktop mode) or while it has the focus (app mode),
// animates the layout change between the narrow and the wide width and remembers the frame and the narrow width.
// Main thread only.
class DesktopPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* frameKey = "desktopPanelFrame";
    static constexpr const char* narrowWidthKey = "desktopPanelNarrowWidth";
    static constexpr int layoutDuration = 250; // milliseconds

    // Every view is built inside `environment`, the shell's root; it and `preferences`, the shell's, outlive the
    // controller.
    DesktopPanelController(AppModel& model, ObservedPreferences& preferences, const ViewEnvironment& environment,
                           std::function<void()> onOpenSettings, DesktopPanelOptions options = {},
                           QObject* parent = nullptr);
    ~DesktopPanelController() override;

    void show();
    void hide();
    // Makes the panel visible in front of the other windows; in desktop mode until another window becomes active
    // or the application loses the focus.
    void bringForward();
    // Ends a desktop-mode raise.
    void lower();
    // The view's layout button: the other width, animated.
    void toggleLayout();

    DesktopPanel* panel() const { return panel_; }
    ViewContext* context() const { return context_.get(); }
    bool isRaised() const { return raised_; }
    bool isAnimatingLayout() const { return animatingLayout_; }
    // The shade last asked of the glass: darker when true.
    bool isShaded() const { return shaded_; }

signals:
    void shadeChanged(bool shaded);
    void frameSaved();

private:
    WindowMode mode() const;
    // Whether a name is being edited in the panel's own view.
    bool rendersRenaming() const;
    void makePanel();
    void place();
    void applyMode();
    void setShade(bool focused);
    void startFollowingDesktopFocus();
    void stopFollowingDesktopFocus();
    void updateDesktopFocus();
    void activeWindowChanged();
    void saveFrame();
    std::vector<DesktopPanelGeometry::Screen> screens(std::optional<size_t>& main) const;
    void followScreens();

    QPointer<AppModel> model_;
    ObservedPreferences& observed_;
    Preferences& preferences_;
    const ViewEnvironment& environment_;
    std::function<void()> onOpenSettings_;
    DesktopPanelOptions options_;
    std::unique_ptr<ViewContext> context_;
    QPointer<DesktopPanel> panel_;
    QPointer<DesktopPanelGlass> glass_;
    std::unique_ptr<QObject> screenWatch_;
    std::unique_ptr<DesktopPanelRootWatch> rootWatch_;
    std::unique_ptr<TimelineAnimation> layoutAnimation_;
    QSizeF maximumSize_;
    bool animatingLayout_ = false;
    bool raised_ = false;
    bool desktopFocused_ = false;
    bool shaded_ = false;
};

} // namespace ruvo
