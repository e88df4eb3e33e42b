/*
 * Records, for each button key, the rect it was last seen at and when it got there. update() and
 * takesPress() both restart that time whenever the rect differs, and a press is accepted only
 * after the place has held for the double-click interval.
 */
#include "Widget/ButtonPlaces.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace ruvo {

ButtonPlaces::ButtonPlaces(Clock clock) : clock_(std::move(clock)) {}

std::chrono::milliseconds ButtonPlaces::interval() {
    return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

void ButtonPlaces::update(const std::map<QString, QRect>& places) {
    const auto now = clock_();
    std::map<QString, Place> kept;
    for (const auto& [key, rect] : places) {
        auto found = places_.find(key);
        // An unchanged rect keeps its old time, while a new or moved one starts at now; keys
        // absent from places are dropped.
        kept[key] = found != places_.end() && found->second.rect == rect ? found->second : Place{rect, now};
    }
    places_ = std::move(kept);
}

bool ButtonPlaces::takesPress(const QString& key, const QRect& place) {
    const auto now = clock_();
    auto found = places_.find(key);
    if (found == places_.end() || found->second.rect != place) {
        places_[key] = Place{place, now};
        return false;
    }
    // The test uses >=, so a button that has stood for exactly one interval takes the press.
    return now - found->second.since >= interval();
}

} // namespace ruvo
