/*
 * Builds the context each container's views share. The root constructors own a link focus and make
 * an environment from a timeline or inside a given one. The nested constructor shares the outer
 * context's model, focus, clock, actions and home folder, and nests its environment inside the
 * outer one. start fills in the model's clock when none was given and clears the highlight memo on
 * section or session changes. highlighted is always answered by the root, recomputing only when
 * the focus asked for differs from the last one.
 */
#include "AppUI/Views/ViewContext.h"

#include <QPointer>

namespace ruvo {

ViewContext::ViewContext(AppModel& model, AnimationTimeline& timeline) : ViewContext(model, timeline, Options{}) {}

ViewContext::ViewContext(AppModel& model, AnimationTimeline& timeline, Options options)
    : model_(model), ownFocus_(std::make_unique<LinkFocusState>()), linkFocus_(ownFocus_.get()), environment_(timeline),
      clock_(std::move(options.clock)), sessionActions_(std::move(options.sessionActions)),
      homeDirectory_(options.homeDirectory ? std::move(*options.homeDirectory) : model.homeDirectory()) {
    start();
}

ViewContext::ViewContext(AppModel& model, const ViewEnvironment& environment)
    : ViewContext(model, environment, Options{}) {}

ViewContext::ViewContext(AppModel& model, const ViewEnvironment& environment, Options options)
    : model_(model), ownFocus_(std::make_unique<LinkFocusState>()), linkFocus_(ownFocus_.get()),
      environment_(&environment), clock_(std::move(options.clock)), sessionActions_(std::move(options.sessionActions)),
      homeDirectory_(options.homeDirectory ? std::move(*options.homeDirectory) : model.homeDirectory()) {
    start();
}

void ViewContext::start() {
    if (!clock_) {
        QPointer<AppModel> guarded(&model_);
        // The model is held through a QPointer, so the clock falls back to Date::now once the
        // model is gone.
        clock_ = [guarded] { return guarded ? guarded->clock()->now() : Date::now(); };
    }
    // Made before any view, so the memo is forgotten before the rows hear of the change.
    connect(&model_, &AppModel::sectionsChanged, this, [this] { highlight_.reset(); });
    connect(&model_, &AppModel::claudeSessionsChanged, this, [this] { highlight_.reset(); });
}

ViewContext::ViewContext(ViewContext* outer)
    : model_(outer->model_), outer_(outer), linkFocus_(outer->linkFocus_), environment_(&outer->environment_),
      clock_(outer->clock_), sessionActions_(outer->sessionActions_), homeDirectory_(outer->homeDirectory_) {}

const AppModel::Highlight& ViewContext::highlighted(const std::optional<AppModel::LinkFocus>& focus) const {
    // Nested contexts never call start and so never hear of changes; sending every request to the
    // root keeps a single memo that is cleared when the model changes.
    if (outer_) return outer_->highlighted(focus);
    // The memo holds one focus: a different focus replaces it, so rows asking for the same focus
    // share one computation.
    if (!highlight_ || highlight_->first != focus) highlight_.emplace(focus, model_.highlighted(focus));
    return highlight_->second;
}

} // namespace ruvo
