/*
 * Turns glyph configurations into layer state: a container layer for lift, opacity and shadow, a
 * symbol layer, and two wave layers, each with its own contents. apply compares the next
 * configuration with the last one, cross-fades any changed images in renderContents, then picks
 * motion for the phase in updateMotion. Starting gets an opacity swing between 0.9 and 0.5;
 * running gets a bob, pulse or wave loop; stopping eases back to rest; idle and stopped get
 * nothing. purge drops ended animations and the images they were fading from. Time comes from the
 * injected clock and loop offsets from the injected random source.
 */
#include "AppUI/Glyph/GlyphLayerModel.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace ruvo {
namespace {

const std::string motionKey = "motion";
const std::string startingKey = "starting";
const std::string settleKey = "settle";
const std::string waveKey = "wave";
const std::string contentsKey = "contents";
const std::string shadowKey = "shadowOpacity";

// Eases quickly out of the motion and lands softly at rest.
constexpr TimingFunction settleTiming{0, 0, 0.2, 1};
constexpr double settleDuration = 1.1;
constexpr double waveSettleDuration = 0.66;

// The largest steps between frames that pass for smooth motion of a whole glyph of row size.
constexpr double liftStep = 1.0 / 3;
constexpr double opacityStep = 1.0 / 16;

// How much steeper than a linear one the ease-in-ease-out timing of the loops gets, at its steepest.
double steepestEaseInEaseOut() {
    // Samples the curve at 1000 steps and keeps the largest rise per step times 1000, so a linear
    // curve would give 1; it is computed once and then reused.
    static const double steepest = [] {
        constexpr int samples = 1000;
        const TimingFunction timing = TimingFunction::easeInEaseOut();
        double most = 0;
        for (int i = 0; i < samples; ++i)
            most =
                std::max(most, (timing.value(double(i + 1) / samples) - timing.value(double(i) / samples)) * samples);
        return most;
    }();
    return steepest;
}

bool isRunning(const GlyphPhase& phase) { return phase.kind() == GlyphPhase::Kind::running; }

bool isWaves(const GlyphAnimation& animation) {
    return std::holds_alternative<GlyphAnimation::Waves>(animation.motion);
}

} // namespace

int GlyphLayerModel::framesPerSecond(const GlyphConfiguration& configuration) {
    // Anything other than a running bob or pulse, including waves and non-animating glyphs, gets
    // the highest rate.
    if (!configuration.animates || !isRunning(configuration.phase)) return mostFramesPerSecond;
    // A loop goes one way in half its period.
    double speed = 0;
    double step = 1;
    if (const auto* bob = std::get_if<GlyphAnimation::Bob>(&configuration.animation.motion)) {
        // A bob lifts from -points to +points, 2 × points, in half a period; e.g. 2 points over a
        // 1-second period gives 4 / 0.5 = 8 points a second.
        speed = 2 * bob->points / (bob->period / 2);
        step = liftStep;
    } else if (const auto* pulse = std::get_if<GlyphAnimation::Pulse>(&configuration.animation.motion)) {
        speed = (1 - pulse->minimumOpacity) / (pulse->period / 2);
        step = opacityStep;
    } else {
        return mostFramesPerSecond;
    }
    // Peak speed is the average speed times the curve's steepest slope, divided by the largest
    // smooth step; e.g. 8 points a second at a slope of 2 needs 16 / (1/3) = 48 frames a second.
    // Any need above the lower rate gets the higher one; there is nothing in between.
    double needed = std::abs(speed) * steepestEaseInEaseOut() / step;
    return needed <= fewestFramesPerSecond ? fewestFramesPerSecond : mostFramesPerSecond;
}

GlyphLayerModel::GlyphLayerModel(Clock clock, Random random) : clock_(std::move(clock)), random_(std::move(random)) {}

GlyphLayerModel::Changes GlyphLayerModel::apply(const GlyphConfiguration& next) {
    // An identical configuration changes nothing and reports nothing applied.
    if (configuration_ && *configuration_ == next) return {};
    std::optional<GlyphConfiguration> previous = configuration_;
    configuration_ = next;

    Changes changes;
    changes.applied = true;
    // Layout is needed on the first apply and whenever the symbol or the animation changes.
    changes.needsLayout = !previous || previous->symbol != next.symbol || previous->animation != next.animation;
    // Images are redrawn only when something they depend on changes: symbol, tint, size, lit
    // state, or entering or leaving running, which also sets the shadow. Other phase changes keep
    // the images as they are.
    changes.redrawn = !previous || previous->symbol != next.symbol || previous->tint != next.tint ||
                      previous->size != next.size || previous->phase.isLit() != next.phase.isLit() ||
                      isRunning(previous->phase) != isRunning(next.phase);
    // The first apply passes false, so the first images appear without a cross-fade.
    if (changes.redrawn) renderContents(previous.has_value());
    updateMotion(previous, next);
    return changes;
}

void GlyphLayerModel::renderContents(bool animated) {
    if (!configuration_) return;
    const auto& configuration = *configuration_;
    bool lit = configuration.phase.isLit();
    GlyphImage base{configuration.symbol, configuration.tint, !lit, configuration.size, std::nullopt, false};

    std::optional<GlyphImage> symbolImage = base;
    std::array<std::optional<GlyphImage>, 2> waveImages;
    // A waves glyph draws its symbol at variable value 0 when lit and 1 otherwise, plus two
    // wave-only images at 0.5 and 1.0 for the wave layers; any other glyph leaves the wave layers
    // without an image.
    if (isWaves(configuration.animation)) {
        symbolImage->variableValue = lit ? 0.0 : 1.0;
        GlyphImage first = base;
        first.variableValue = 0.5;
        first.wavesOnly = true;
        GlyphImage second = base;
        second.variableValue = 1.0;
        second.wavesOnly = true;
        waveImages = {first, second};
    }

    setContents(symbolLayer_, symbolContents_, symbolImage, animated);
    for (int i = 0; i < 2; ++i) setContents(waveLayers_[i], waveContents_[i], waveImages[i], animated);

    double shadow = isRunning(configuration.phase) ? runningShadowOpacity : 0.0;
    // The fade starts from the shadow now on screen, so an interrupted fade carries on from where
    // it was; the model value is set either way.
    if (animated && container_.shadowOpacity != shadow) {
        double from = container_.presentation(LayerProperty::shadowOpacity, now());
        container_.add(shadowKey,
                       BasicAnimation{LayerProperty::shadowOpacity, from, shadow, crossFadeDuration, false, false,
                                      TimingFunction::standard(), 0},
                       now());
    }
    container_.shadowOpacity = shadow;
}

void GlyphLayerModel::setContents(AnimationLayer& layer, GlyphLayerContents& contents, std::optional<GlyphImage> image,
                                  bool animated) {
    // An unchanged image leaves any cross-fade in progress untouched.
    if (contents.current == image) return;
    if (animated) {
        // The old image is kept as previous so the contents animation from 0 to 1 can blend it
        // into the new one; purge clears it once the fade ends.
        contents.previous = contents.current;
        layer.add(contentsKey,
                  BasicAnimation{LayerProperty::contents, 0, 1, crossFadeDuration, false, false,
                                 TimingFunction::standard(), 0},
                  now());
    } else {
        // Without animation the switch is immediate, and any fade in flight is dropped with its
        // previous image.
        contents.previous.reset();
        layer.remove(contentsKey);
    }
    contents.current = std::move(image);
}

void GlyphLayerModel::updateMotion(const std::optional<GlyphConfiguration>& previous, const GlyphConfiguration& next) {
    bool waves = isWaves(next.animation);
    // With motion off, only the wave opacity follows the phase: waves show fully while running and
    // are hidden otherwise.
    if (!next.animates) {
        removeAllMotion();
        setWaveOpacity(waves && isRunning(next.phase) ? 1 : 0);
        return;
    }
    switch (next.phase.kind()) {
    case GlyphPhase::Kind::stopping: settle(next); break;
    case GlyphPhase::Kind::stopped:
        removeAllMotion();
        setWaveOpacity(0);
        break;
    case GlyphPhase::Kind::running:
        // The starting swing and any settle are removed so that neither keeps moving the container
        // under the loop.
        container_.remove(startingKey);
        container_.remove(settleKey);
        // The loop is kept only if the glyph was already running and animating with the same
        // animation and the loop is still playing; otherwise it restarts with a new random offset.
        if (previous && isRunning(previous->phase) && previous->animates && previous->animation == next.animation &&
            hasLoop(next))
            break; // the loop already playing goes on in its phase
        startLoop(next);
        break;
    case GlyphPhase::Kind::idle:
        removeAllMotion();
        setWaveOpacity(waves ? 1 : 0);
        break;
    case GlyphPhase::Kind::starting:
        container_.remove(motionKey);
        setWaveOpacity(0);
        // A swing that is already playing is left alone, so repeated starting configurations do
        // not restart it with a new offset.
        if (container_.has(startingKey, now())) break;
        container_.add(startingKey,
                       BasicAnimation{LayerProperty::opacity, 0.9, 0.5, 0.6, true, true,
                                      TimingFunction::easeInEaseOut(), random_() * 1.2},
                       now());
        break;
    }
}

void GlyphLayerModel::startLoop(const GlyphConfiguration& configuration) {
    const auto& motion = configuration.animation.motion;
    if (const auto* bob = std::get_if<GlyphAnimation::Bob>(&motion)) {
        // The lift swings between -points and +points, each way in half a period, starting at a
        // random point within one period.
        container_.add(motionKey,
                       BasicAnimation{LayerProperty::translationY, -bob->points, bob->points, bob->period / 2, true,
                                      true, TimingFunction::easeInEaseOut(), random_() * bob->period},
                       now());
    } else if (const auto* pulse = std::get_if<GlyphAnimation::Pulse>(&motion)) {
        container_.add(motionKey,
                       BasicAnimation{LayerProperty::opacity, 1, pulse->minimumOpacity, pulse->period / 2, true, true,
                                      TimingFunction::easeInEaseOut(), random_() * pulse->period},
                       now());
    } else if (const auto* waves = std::get_if<GlyphAnimation::Waves>(&motion)) {
        // The wave model opacity is 0, so only the keyframes show the waves: the first is fully
        // visible from 0.2 to 0.55 of each cycle, and the second only peaks at 0.55.
        setWaveOpacity(0);
        static const std::vector<double> firstValues{0, 1, 1, 0, 0};
        static const std::vector<double> firstTimes{0, 0.2, 0.55, 0.8, 1};
        static const std::vector<double> secondValues{0, 0, 1, 0, 0};
        static const std::vector<double> secondTimes{0, 0.3, 0.55, 0.85, 1};
        // Every waves glyph counts its cycles from the clock's zero, so all of them run in step.
        waveLayers_[0].add(waveKey,
                           KeyframeAnimation{LayerProperty::opacity, firstValues, firstTimes, waves->period, true,
                                             TimingFunction::easeInEaseOut()},
                           0);
        waveLayers_[1].add(waveKey,
                           KeyframeAnimation{LayerProperty::opacity, secondValues, secondTimes, waves->period, true,
                                             TimingFunction::easeInEaseOut()},
                           0);
    }
}

void GlyphLayerModel::settle(const GlyphConfiguration& configuration) {
    double t = now();
    const auto& motion = configuration.animation.motion;
    bool bob = std::holds_alternative<GlyphAnimation::Bob>(motion);
    bool pulse = std::holds_alternative<GlyphAnimation::Pulse>(motion);
    // Only a loop that is still playing is settled, starting from its on-screen value, so the
    // glyph eases from wherever it is to rest (lift 0 or opacity 1) over 1.1 seconds.
    if ((bob || pulse) && container_.has(motionKey, t)) {
        LayerProperty property = bob ? LayerProperty::translationY : LayerProperty::opacity;
        double from = container_.presentation(property, t);
        double rest = bob ? 0.0 : 1.0;
        container_.remove(motionKey);
        container_.add(settleKey, BasicAnimation{property, from, rest, settleDuration, false, false, settleTiming, 0},
                       t);
    }
    // Each wave that is still playing fades from its current opacity to 0 over 0.66 seconds.
    for (auto& wave : waveLayers_) {
        if (!wave.has(waveKey, t)) continue;
        double from = wave.presentation(LayerProperty::opacity, t);
        wave.remove(waveKey);
        wave.add(settleKey,
                 BasicAnimation{LayerProperty::opacity, from, 0, waveSettleDuration, false, false, settleTiming, 0}, t);
    }
    setWaveOpacity(0);
}

void GlyphLayerModel::removeAllMotion() {
    container_.removeAll();
    symbolLayer_.removeAll();
    for (auto& wave : waveLayers_) wave.removeAll();
    // A cut-short cross-fade leaves the new images only.
    symbolContents_.previous.reset();
    for (auto& contents : waveContents_) contents.previous.reset();
}

void GlyphLayerModel::setWaveOpacity(double opacity) {
    for (auto& wave : waveLayers_) wave.opacity = opacity;
}

bool GlyphLayerModel::hasLoop(const GlyphConfiguration& configuration) const {
    const auto& motion = configuration.animation.motion;
    // Bob and pulse loops live on the container, and the waves are judged by the first wave layer
    // alone. Any other motion reports true, so updateMotion does not call startLoop for it;
    // startLoop would add nothing for it anyway.
    if (std::holds_alternative<GlyphAnimation::Bob>(motion) || std::holds_alternative<GlyphAnimation::Pulse>(motion))
        return container_.has(motionKey, now());
    if (isWaves(configuration.animation)) return waveLayers_[0].has(waveKey, now());
    return true;
}

bool GlyphLayerModel::isAnimating() const {
    double t = now();
    if (container_.isAnimating(t) || symbolLayer_.isAnimating(t)) return true;
    for (const auto& wave : waveLayers_)
        if (wave.isAnimating(t)) return true;
    return false;
}

void GlyphLayerModel::purge() {
    double t = now();
    container_.purge(t);
    symbolLayer_.purge(t);
    // Once a layer's contents fade has ended, its previous image is dropped, leaving only the
    // current one.
    if (!symbolLayer_.has(contentsKey, t)) symbolContents_.previous.reset();
    for (int i = 0; i < 2; ++i) {
        waveLayers_[i].purge(t);
        if (!waveLayers_[i].has(contentsKey, t)) waveContents_[i].previous.reset();
    }
}

} // namespace ruvo
