#pragma once

#include "AppUI/Glyph/LayerAnimation.h"

#include <string>
#include <vector>

namespace ruvo {

// One layer of a drawing: its own (model) values and the animations it holds by key, evaluated
// at a time to give what is on screen (the presentation). An animation added under a key replaces
// the one under that key; a finite animation ends by itself and then counts as removed.
class AnimationLayer {
public:
    struct Entry {
        std::string key;
        LayerAnimation animation;
        double beginTime = 0;
    };

    double opacity = 1;
    double translationY = 0; // upwards, in points
    double shadowOpacity = 0;

    double modelValue(LayerProperty property) const;
    // The value on screen at `now`: the latest animation of that property, else the model value.
    double presentation(LayerProperty property, double now) const;

    // `beginTime` is when the animation's time 0 falls; normally now.
    void add(const std::string& key, LayerAnimation animation, double beginTime);
    void remove(const std::string& key);
    void removeAll();

    // Whether an animation under `key` is still playing at `now`.
    bool has(const std::string& key, double now) const;
    const LayerAnimation* animation(const std::string& key, double now) const;
    std::vector<std::string> keys(double now) const;
    bool isAnimating(double now) const;
    // Drops the animations that have ended by `now`.
    void purge(double now);

private:
    static bool playing(const Entry& entry, double now);

    std::vector<Entry> entries_;
};

} // namespace ruvo
