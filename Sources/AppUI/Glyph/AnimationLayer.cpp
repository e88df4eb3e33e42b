/*
 * Keeps a layer's model values alongside a list of keyed animations and their begin times. Every
 * query takes the current time and asks animationValue whether each entry still yields a value, so
 * an ended animation stops counting at once but stays in the list until purge drops it.
 * presentation lets the last matching entry override the model value.
 */
#include "AppUI/Glyph/AnimationLayer.h"

#include <algorithm>

namespace ruvo {

double AnimationLayer::modelValue(LayerProperty property) const {
    switch (property) {
    case LayerProperty::opacity: return opacity;
    case LayerProperty::translationY: return translationY;
    case LayerProperty::shadowOpacity: return shadowOpacity;
    // contents has no model value of its own, so at rest it reads as 1, the current contents fully
    // shown.
    case LayerProperty::contents: return 1;
    }
    return 0;
}

double AnimationLayer::presentation(LayerProperty property, double now) const {
    double value = modelValue(property);
    for (const auto& entry : entries_) {
        if (animatedProperty(entry.animation) != property) continue;
        // Later entries overwrite earlier ones, so the most recently added playing animation of
        // the property wins; an ended entry yields no value and leaves the result unchanged.
        if (auto animated = animationValue(entry.animation, now - entry.beginTime)) value = *animated;
    }
    return value;
}

void AnimationLayer::add(const std::string& key, LayerAnimation animation, double beginTime) {
    // Removing first keeps each key unique and puts the new entry last, where presentation gives
    // it priority.
    remove(key);
    entries_.push_back(Entry{key, std::move(animation), beginTime});
}

void AnimationLayer::remove(const std::string& key) {
    std::erase_if(entries_, [&](const Entry& entry) { return entry.key == key; });
}

void AnimationLayer::removeAll() { entries_.clear(); }

bool AnimationLayer::playing(const Entry& entry, double now) {
    // now minus beginTime is the animation's own time; e.g. an animation begun at 5 and asked
    // about at 5.3 is evaluated at 0.3.
    return animationValue(entry.animation, now - entry.beginTime).has_value();
}

bool AnimationLayer::has(const std::string& key, double now) const { return animation(key, now) != nullptr; }

const LayerAnimation* AnimationLayer::animation(const std::string& key, double now) const {
    for (const auto& entry : entries_)
        if (entry.key == key && playing(entry, now)) return &entry.animation;
    return nullptr;
}

std::vector<std::string> AnimationLayer::keys(double now) const {
    std::vector<std::string> result;
    for (const auto& entry : entries_)
        if (playing(entry, now)) result.push_back(entry.key);
    return result;
}

bool AnimationLayer::isAnimating(double now) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& entry) { return playing(entry, now); });
}

void AnimationLayer::purge(double now) {
    // Ended entries already yield no value, so dropping them changes no presentation.
    std::erase_if(entries_, [&](const Entry& entry) { return !playing(entry, now); });
}

} // namespace ruvo
