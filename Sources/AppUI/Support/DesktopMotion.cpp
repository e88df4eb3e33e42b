/*
 * Keeps `reduce_` in step with the Gtk/EnableAnimations value the XSETTINGS watch reports,
 * emitting only on a change, and `apply` pushes it into a ViewEnvironment. When the watch cannot
 * be created, `reduce_` stays false and nothing is emitted.
 */
#include "AppUI/Support/DesktopMotion.h"

#include "AppUI/Support/ViewEnvironment.h"
#include "WindowSystem/XSettingsWatch.h"

namespace ruvo {

DesktopMotion::DesktopMotion(QObject* parent) : QObject(parent), watch_(XSettingsWatch::create()) {
    if (!watch_) return;
    connect(watch_.get(), &XSettingsWatch::changed, this, &DesktopMotion::update);
    update();
}

DesktopMotion::~DesktopMotion() = default;

bool DesktopMotion::reducesMotion(const XSettings& settings) { return settings.integer(animationSetting) == 0; }

void DesktopMotion::apply(ViewEnvironment& environment) {
    environment.setReduceMotion(reduce_);
    connect(this, &DesktopMotion::reduceMotionChanged, &environment, &ViewEnvironment::setReduceMotion);
}

void DesktopMotion::update() {
    bool reduce = reducesMotion(watch_->settings());
    // As `reduce_` starts false, the first update emits only when the desktop reduces motion.
    if (reduce == reduce_) return;
    reduce_ = reduce;
    emit reduceMotionChanged(reduce);
}

} // namespace ruvo
