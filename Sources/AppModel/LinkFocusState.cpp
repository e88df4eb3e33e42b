/*
 * Holds the shared link focus and emits focusChanged only when a different value is set.
 */
#include "AppModel/LinkFocusState.h"

namespace ruvo {

void LinkFocusState::setFocus(std::optional<AppModel::LinkFocus> focus) {
    if (focus_ == focus) return;
    focus_ = std::move(focus);
    emit focusChanged();
}

} // namespace ruvo
