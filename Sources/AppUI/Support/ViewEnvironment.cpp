/*
 * Resolves each of three flags from the value set here, falling back to the outer environment's.
 * The matching signal is emitted only when the resolved value changes, whether it was set here or
 * forwarded from the outer environment.
 */
#include "AppUI/Support/ViewEnvironment.h"

namespace ruvo {

ViewEnvironment::ViewEnvironment(AnimationTimeline& timeline, QObject* parent) : QObject(parent), timeline_(timeline) {}

ViewEnvironment::ViewEnvironment(const ViewEnvironment* outer, QObject* parent)
    : QObject(parent), timeline_(outer->timeline_), outer_(outer) {
    // An outer change is one here too while this environment does not set the value itself.
    connect(outer, &ViewEnvironment::isForcingChanged, this, [this] {
        if (!own_[forcing]) announce(forcing);
    });
    connect(outer, &ViewEnvironment::glyphMotionPausedChanged, this, [this] {
        if (!own_[glyphMotion]) announce(glyphMotion);
    });
    connect(outer, &ViewEnvironment::reduceMotionChanged, this, [this] {
        if (!own_[motion]) announce(motion);
    });
}

void ViewEnvironment::setForcing(bool value) { set(forcing, value); }

void ViewEnvironment::setGlyphMotionPaused(bool value) { set(glyphMotion, value); }

void ViewEnvironment::setReduceMotion(bool value) { set(motion, value); }

bool ViewEnvironment::value(Key key) const {
    // A value set here wins even when it equals the outer one; with no outer and nothing set, the
    // value is false.
    if (own_[key]) return *own_[key];
    return outer_ && outer_->value(key);
}

void ViewEnvironment::set(Key key, bool value) {
    // Example: the outer value is true and this sets true; before and after match, so there is no
    // signal, but later outer changes no longer pass through.
    bool before = this->value(key);
    own_[key] = value;
    if (value != before) announce(key);
}

void ViewEnvironment::announce(Key key) {
    bool now = value(key);
    switch (key) {
    case forcing: emit isForcingChanged(now); break;
    case glyphMotion: emit glyphMotionPausedChanged(now); break;
    case motion: emit reduceMotionChanged(now); break;
    // keyCount only sizes own_; it has no signal.
    case keyCount: break;
    }
}

} // namespace ruvo
