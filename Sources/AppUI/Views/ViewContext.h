#pragma once

#include "AppModel/AppModel.h"
#include "AppModel/LinkFocusState.h"
#include "AppUI/Support/ViewEnvironment.h"
#include "AppUI/Views/ClaudeSessionContent.h"
#include "Base/Date.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ruvo {

class AnimationTimeline;

// What every view of one container (the popover, the desktop panel, the add-item panel, the settings window) is built
// with: the model, the container's link focus, its environment (the views' clock and the values that change while a
// view lives), the wall clock, where the Claude session actions go and the home folder. Each top-level view takes
// one; its owner makes it inside the shell's root environment, which carries what the desktop decides for every
// container (reduced motion), and it outlives the views it is handed to. A container inside another (a section
// inside the popover) has a context inside the outer one's: the same model, focus, clocks and actions, and an
// environment of its own inside the outer environment, so that the nearest container decides.
//
// Every view redraws from state one way: a member named `apply…` reads what the view shows (the model, a form, the
// preferences, the clock) and brings its widgets in line with it; the view calls it once when built and again on
// each change it hears of. Lists inside are kept by key through `KeyedWidgets`.
class ViewContext : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The wall clock; the model's clock when empty.
        std::function<Date()> clock;
        ClaudeSessionContent::Actions sessionActions = ClaudeSessionContent::Actions::desktop();
        // The home folder; the model's when absent.
        std::optional<std::string> homeDirectory;
    };

    ViewContext(AppModel& model, AnimationTimeline& timeline);
    ViewContext(AppModel& model, AnimationTimeline& timeline, Options options);
    // With an environment inside `environment` (the shell's root), which outlives this context.
    ViewContext(AppModel& model, const ViewEnvironment& environment);
    ViewContext(AppModel& model, const ViewEnvironment& environment, Options options);
    // Inside `outer`, which must not be null and outlives this one.
    explicit ViewContext(ViewContext* outer);

    AppModel& model() const { return model_; }
    // The context of the outermost container: the popover's or the desktop panel's.
    const ViewContext& root() const { return outer_ ? outer_->root() : *this; }
    LinkFocusState& linkFocus() { return *linkFocus_; }
    const LinkFocusState& linkFocus() const { return *linkFocus_; }
    ViewEnvironment& environment() { return environment_; }
    const ViewEnvironment& environment() const { return environment_; }
    AnimationTimeline& timeline() const { return environment_.timeline(); }
    // The date now on the wall clock.
    Date now() const { return clock_(); }
    const std::function<Date()>& clock() const { return clock_; }
    const ClaudeSessionContent::Actions& sessionActions() const { return sessionActions_; }
    const std::string& homeDirectory() const { return homeDirectory_; }

    // What a focus lights, worked out once per focus and model state: every row asks at once.
    const AppModel::Highlight& highlighted(const std::optional<AppModel::LinkFocus>& focus) const;

private:
    void start();

    AppModel& model_;
    ViewContext* outer_ = nullptr;
    // The outermost context's own; the inner ones share it.
    std::unique_ptr<LinkFocusState> ownFocus_;
    LinkFocusState* linkFocus_;
    ViewEnvironment environment_;
    std::function<Date()> clock_;
    ClaudeSessionContent::Actions sessionActions_;
    std::string homeDirectory_;
    mutable std::optional<std::pair<std::optional<AppModel::LinkFocus>, AppModel::Highlight>> highlight_;
};

} // namespace ruvo
