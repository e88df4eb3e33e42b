#pragma once

#include "AppModel/AppModel.h"
#include "AppModel/LinkFocusState.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Views/ClaudeSessionContent.h"
#include "Base/Date.h"
#include "Platform/Paths.h"

#include <functional>
#include <string>

namespace ruvo {

// What the Claude views are built with: the model, the window's link focus, the glyph clock, where the actions go, the
// home folder and the wall clock. The owner of the views outlives them.
struct ClaudeViewContext {
    AppModel& model;
    LinkFocusState& linkFocus;
    AnimationTimeline& timeline;
    ClaudeSessionContent::Actions actions = ClaudeSessionContent::Actions::desktop();
    std::string homeDirectory = Paths::homeDirectory();
    std::function<Date()> clock = Date::now;
};

} // namespace ruvo
