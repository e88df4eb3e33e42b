/*
 * Tests for GlyphLayerModel that drive it on a virtual clock and a fixed random draw, so every
 * animation's offset and value can be checked as a number. Each test applies GlyphConfiguration
 * values in turn and then reads the keys and presentation values of the container, symbol and wave
 * layers at chosen times. The four configuration helpers cover a bob loop, a pulse loop, the
 * two-layer waves and a still glyph. The tests check the phase changes (running, starting,
 * stopping, idle, stopped), the motion switch, which changes force a redraw, and the shapes of
 * GlyphPhase and TimingFunction.
 */
#include "AppUI/Glyph/GlyphLayerModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// Two distinct tints, so a cross-fade can be checked by telling its previous image apart from its
// current one.
const CategoryTint blue = CategoryTint::srgb(0.35, 0.68, 0.95);
const CategoryTint orange = CategoryTint::srgb(0.96, 0.66, 0.32);

// Each helper builds a configuration at size 14; the last argument is whether motion is allowed.
// The bob here swings between -1.5 and +1.5 over a 2.2 s period, as the first test checks.
GlyphConfiguration docker(GlyphPhase phase, bool animates = true) {
    return {"shippingbox.fill", blue, GlyphAnimation::bob(1.5, 2.2), phase, 14, animates};
}
GlyphConfiguration database(GlyphPhase phase, bool animates = true) {
    return {"cylinder.fill", orange, GlyphAnimation::pulse(0.55, 2.4), phase, 14, animates};
}
GlyphConfiguration server(GlyphPhase phase, bool animates = true) {
    return {"dot.radiowaves.left.and.right",
            CategoryTint::srgb(0.55, 0.62, 0.98),
            GlyphAnimation::waves(1.8),
            phase,
            14,
            animates};
}
GlyphConfiguration node(GlyphPhase phase, bool animates = true) {
    return {"leaf.fill", CategoryTint::srgb(0.42, 0.80, 0.47), GlyphAnimation::still(), phase, 14, animates};
}

// A glyph model on virtual time, with a fixed random draw.
struct Glyph {
    // The clock starts at 100, not 0, so a time offset taken from the start would not match the
    // current time by accident; tests move the clock by assigning to it.
    double time = 100;
    // Stands for the model's random draw; a loop starts at draw × period into its cycle, e.g. 0.25
    // × 2.2 = 0.55 s for the bob.
    double draw = 0.25;
    // The lambdas capture this, so a copied Glyph would still read the original's clock and draw;
    // each test keeps the one it declares.
    GlyphLayerModel model{[this] { return time; }, [this] { return draw; }};

    // The keys of the motion, without the fades of the glow and the images.
    static std::vector<std::string> motion(std::vector<std::string> keys) {
        // std::erase removes every equal element, so the glow and image fades drop out however
        // many are present, leaving only the motion keys.
        std::erase(keys, "shadowOpacity");
        std::erase(keys, "contents");
        return keys;
    }
    std::vector<std::string> containerKeys() const { return motion(model.container().keys(time)); }
    std::vector<std::string> waveKeys(int i) const { return motion(model.waveLayer(i).keys(time)); }
    double opacity() const { return model.container().presentation(LayerProperty::opacity, time); }
    double lift() const { return model.container().presentation(LayerProperty::translationY, time); }
    double waveOpacity(int i) const { return model.waveLayer(i).presentation(LayerProperty::opacity, time); }
    const BasicAnimation& containerAnimation(const std::string& key) const {
        // The key must be present at the current time and must hold a BasicAnimation; std::get
        // throws otherwise.
        return std::get<BasicAnimation>(*model.container().animation(key, time));
    }
};

using Keys = std::vector<std::string>;

TEST(GlyphLayerModel, FirstApplyDrawsAtOnceAndStartsTheMotion) {
    Glyph glyph;
    auto changes = glyph.model.apply(docker(GlyphPhase::running()));
    // A first apply has nothing to compare against, so it reports all three changes at once.
    EXPECT_TRUE(changes.applied && changes.redrawn && changes.needsLayout);
    EXPECT_FALSE(glyph.model.symbolLayer().has("contents", glyph.time)); // no cross-fade
    EXPECT_FALSE(glyph.model.symbolContents().previous.has_value());
    EXPECT_EQ(glyph.containerKeys(), Keys{"motion"});
    const auto& bob = glyph.containerAnimation("motion");
    EXPECT_EQ(bob.property, LayerProperty::translationY);
    EXPECT_EQ(bob.from, -1.5);
    EXPECT_EQ(bob.to, 1.5);
    // The half swing lasts 1.1 s and autoreverses, so one full up and down takes the 2.2 s period.
    EXPECT_DOUBLE_EQ(bob.duration, 1.1);
    EXPECT_TRUE(bob.autoreverses && bob.repeatsForever);
    EXPECT_EQ(bob.timing, TimingFunction::easeInEaseOut());
    EXPECT_DOUBLE_EQ(bob.timeOffset, 0.25 * 2.2); // a random point of its cycle
    // The glow is set straight to 0.45 with no fade key, because the first apply animates nothing
    // but the loop.
    EXPECT_EQ(glyph.model.container().shadowOpacity, 0.45);
    EXPECT_FALSE(glyph.model.container().has("shadowOpacity", glyph.time));
    // One full cycle per period, between minus and plus the points.
    double lowest = 10, highest = -10;
    // 220 steps of 0.01 s cover one 2.2 s period, so the lowest and highest lift seen come within
    // 0.01 of the swing's ends.
    for (int step = 0; step < 220; ++step) {
        glyph.time = 100 + step * 0.01;
        lowest = std::min(lowest, glyph.lift());
        highest = std::max(highest, glyph.lift());
    }
    EXPECT_NEAR(lowest, -1.5, 0.01);
    EXPECT_NEAR(highest, 1.5, 0.01);
    double start = glyph.lift();
    // Moving ahead exactly one period must bring back the same lift, which shows the cycle repeats
    // without drift.
    glyph.time += 2.2;
    EXPECT_NEAR(glyph.lift(), start, 1e-9);
}

TEST(GlyphLayerModel, AnEqualConfigurationChangesNothing) {
    Glyph glyph;
    glyph.model.apply(database(GlyphPhase::running()));
    glyph.time += 0.7;
    double before = glyph.opacity();
    // A new draw would place a restarted loop at 0.9 × 2.4 instead of 0.25 × 2.4, so an unchanged
    // opacity shows no restart happened.
    glyph.draw = 0.9; // a restart would land elsewhere in the cycle
    EXPECT_FALSE(glyph.model.apply(database(GlyphPhase::running())).applied);
    EXPECT_DOUBLE_EQ(glyph.opacity(), before);
}

TEST(GlyphLayerModel, ATintChangeCrossFadesAndKeepsTheLoop) {
    Glyph glyph;
    glyph.model.apply(docker(GlyphPhase::running()));
    glyph.time += 0.4;
    double lift = glyph.lift();
    auto changed = docker(GlyphPhase::running());
    changed.tint = orange;
    // The draw is changed so that a restarted bob would show a different lift; equal lift proves
    // the loop kept its phase.
    glyph.draw = 0.9;
    EXPECT_TRUE(glyph.model.apply(changed).redrawn);
    EXPECT_DOUBLE_EQ(glyph.lift(), lift); // the loop goes on in its phase
    ASSERT_TRUE(glyph.model.symbolContents().previous.has_value());
    EXPECT_EQ(glyph.model.symbolContents().previous->tint, blue);
    EXPECT_EQ(glyph.model.symbolContents().current->tint, orange);
    // The new image starts fully hidden at the moment of the change, and the fade runs from there.
    EXPECT_DOUBLE_EQ(glyph.model.symbolLayer().presentation(LayerProperty::contents, glyph.time), 0);
    // 0.36 s later the contents fade is gone, so the cross-fade lasts no longer than that.
    glyph.time += 0.36;
    EXPECT_FALSE(glyph.model.symbolLayer().has("contents", glyph.time));
    // Once the fade has ended, purge drops the previous image.
    glyph.model.purge();
    EXPECT_FALSE(glyph.model.symbolContents().previous.has_value());
}

TEST(GlyphLayerModel, StartingBlinksAndKeepsItsBlink) {
    Glyph glyph;
    glyph.model.apply(docker(GlyphPhase::running()));
    // Starting takes the container's place from the running motion; only the blink key remains.
    glyph.model.apply(docker(GlyphPhase::starting()));
    EXPECT_EQ(glyph.containerKeys(), Keys{"starting"});
    const auto& blink = glyph.containerAnimation("starting");
    EXPECT_EQ(blink.property, LayerProperty::opacity);
    EXPECT_EQ(blink.from, 0.9);
    EXPECT_EQ(blink.to, 0.5);
    EXPECT_DOUBLE_EQ(blink.duration, 0.6);
    EXPECT_TRUE(blink.autoreverses && blink.repeatsForever);
    // The blink's cycle is 2 × 0.6 = 1.2 s, so the draw places it 0.3 s in.
    EXPECT_DOUBLE_EQ(blink.timeOffset, 0.25 * 1.2);

    glyph.time += 0.3;
    double opacity = glyph.opacity();
    auto retinted = docker(GlyphPhase::starting());
    retinted.tint = orange;
    glyph.draw = 0.7;
    glyph.model.apply(retinted);
    // Same opacity despite a new draw and tint shows the blink was kept, not restarted.
    EXPECT_DOUBLE_EQ(glyph.opacity(), opacity); // not restarted

    // A stop while starting keeps blinking, with nothing to settle.
    glyph.model.apply(docker(GlyphPhase::stopping(Date{5})));
    EXPECT_EQ(glyph.containerKeys(), Keys{"starting"});
    EXPECT_DOUBLE_EQ(glyph.opacity(), opacity);
    glyph.model.apply(docker(GlyphPhase::stopped()));
    EXPECT_TRUE(glyph.containerKeys().empty());
}

TEST(GlyphLayerModel, StoppingEasesTheLoopBackToRest) {
    Glyph glyph;
    glyph.model.apply(database(GlyphPhase::running()));
    glyph.time += 0.9;
    double midCycle = glyph.opacity();
    // The pulse must be away from full opacity so the settle has a distance to cover.
    ASSERT_LT(midCycle, 0.99);
    glyph.model.apply(database(GlyphPhase::stopping(Date{1})));
    EXPECT_EQ(glyph.containerKeys(), Keys{"settle"});
    const auto& settle = glyph.containerAnimation("settle");
    EXPECT_EQ(settle.property, LayerProperty::opacity);
    // The settle starts from the value on screen, not from the loop's own start.
    EXPECT_DOUBLE_EQ(settle.from, midCycle);
    EXPECT_EQ(settle.to, 1);
    EXPECT_DOUBLE_EQ(settle.duration, 1.1);
    EXPECT_EQ(settle.timing, (TimingFunction{0, 0, 0.2, 1}));
    EXPECT_DOUBLE_EQ(glyph.opacity(), midCycle); // no jump
    glyph.time += 0.55;
    // At 0.55 s, half of the 1.1 s settle, the ease-out curve has covered more than 80% of the way
    // up to 1.
    EXPECT_GT(glyph.opacity(), midCycle + (1 - midCycle) * 0.8); // quick out, soft landing
    // 0.55 + 0.56 = 1.11 s is past the settle's 1.1 s, so it has ended and been removed, and
    // opacity rests exactly at 1.
    glyph.time += 0.56;
    EXPECT_EQ(glyph.opacity(), 1);
    EXPECT_TRUE(glyph.containerKeys().empty());
    // A second stop request finds no loop and adds nothing.
    glyph.model.apply(database(GlyphPhase::stopping(Date{2})));
    // The new date makes the configuration unequal, so it is applied, but with no loop running
    // there is nothing to settle.
    EXPECT_TRUE(glyph.containerKeys().empty());
}

TEST(GlyphLayerModel, ABobSettlesItsLift) {
    Glyph glyph;
    glyph.model.apply(docker(GlyphPhase::running()));
    glyph.time += 0.3;
    double lift = glyph.lift();
    glyph.model.apply(docker(GlyphPhase::stopping(Date{1})));
    const auto& settle = glyph.containerAnimation("settle");
    EXPECT_EQ(settle.property, LayerProperty::translationY);
    EXPECT_DOUBLE_EQ(settle.from, lift);
    EXPECT_EQ(settle.to, 0);
    // Stopping turns the glow off, and the fade key shows the change is animated, not abrupt.
    EXPECT_EQ(glyph.model.container().shadowOpacity, 0);
    EXPECT_TRUE(glyph.model.container().has("shadowOpacity", glyph.time)); // the glow fades out
}

TEST(GlyphLayerModel, WavesRunInStepAndLightInTurn) {
    Glyph first;
    Glyph second;
    first.time = 10;
    // The two models are applied 1.3 s apart, which is not a whole number of 1.8 s periods, so
    // equal opacities later show the waves keep to the clock and not to the apply time.
    second.time = 11.3;
    first.model.apply(server(GlyphPhase::running()));
    second.model.apply(server(GlyphPhase::running()));
    EXPECT_TRUE(first.containerKeys().empty());
    EXPECT_EQ(first.waveKeys(0), Keys{"wave"});
    EXPECT_EQ(first.waveKeys(1), Keys{"wave"});
    EXPECT_EQ(first.model.waveLayer(0).opacity, 0);
    // The loop below sets both clocks again; 50 × 1.8 = 90 s is a whole number of periods, so at
    // steps through one cycle.
    second.time = first.time = 50;
    for (double at = 0; at < 1.8; at += 0.05) {
        first.time = second.time = 50 * 1.8 + at;
        EXPECT_DOUBLE_EQ(first.waveOpacity(0), second.waveOpacity(0)) << at;
        EXPECT_DOUBLE_EQ(first.waveOpacity(1), second.waveOpacity(1)) << at;
    }
    // The first wave rises first, the second follows; both are dark in the last segment.
    first.time = 50 * 1.8 + 0.33 * 1.8;
    // A third of the way into the cycle, the first wave is brighter than the second.
    EXPECT_GT(first.waveOpacity(0), first.waveOpacity(1));
    first.time = 50 * 1.8 + 0.5 * 1.8;
    EXPECT_NEAR(first.waveOpacity(0), 1, 0.05);
    EXPECT_NEAR(first.waveOpacity(1), 1, 0.2);
    // At 97% of the cycle, both waves are fully dark.
    first.time = 50 * 1.8 + 0.97 * 1.8;
    EXPECT_EQ(first.waveOpacity(0), 0);
    EXPECT_EQ(first.waveOpacity(1), 0);
    // The images: the symbol with its waves unlit, each wave layer its part of the waves.
    EXPECT_EQ(first.model.symbolContents().current->variableValue, 0.0);
    // Each wave layer draws its own part of the waves, the first up to 0.5 and the second up to
    // 1.0, while the symbol layer draws none.
    EXPECT_EQ(first.model.waveContents(0).current->variableValue, 0.5);
    EXPECT_EQ(first.model.waveContents(1).current->variableValue, 1.0);
    EXPECT_TRUE(first.model.waveContents(0).current->wavesOnly);

    // Stopping fades the waves from where they are.
    first.time = 50 * 1.8 + 0.5 * 1.8;
    double lit = first.waveOpacity(0);
    first.model.apply(server(GlyphPhase::stopping(Date{3})));
    EXPECT_EQ(first.waveKeys(0), Keys{"settle"});
    // The wave settle starts from the lit value on screen, with no jump.
    EXPECT_DOUBLE_EQ(first.waveOpacity(0), lit);
    first.time += 0.66;
    // 0.66 s later the wave is dark, so the wave settle lasts no longer than that.
    EXPECT_EQ(first.waveOpacity(0), 0);
}

TEST(GlyphLayerModel, StoppedIsDimmedAndStill) {
    Glyph glyph;
    glyph.model.apply(server(GlyphPhase::running()));
    glyph.model.apply(server(GlyphPhase::stopped()));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(glyph.waveKeys(i).empty());
    // Going to stopped removes the motion and cuts the glow fade short as well, so no container
    // key remains.
    EXPECT_TRUE(glyph.containerKeys().empty()); // the fades are cut short with the motion
    EXPECT_EQ(glyph.model.container().shadowOpacity, 0);
    EXPECT_TRUE(glyph.model.symbolContents().current->dimmed);
    // A stopped glyph draws all of its waves into one dimmed symbol image, with the wave layers
    // left dark.
    EXPECT_EQ(glyph.model.symbolContents().current->variableValue, 1.0); // all waves drawn, dimmed
    EXPECT_EQ(glyph.waveOpacity(0), 0);
    EXPECT_FALSE(glyph.model.isAnimating());
}

// The resulting state after an update with motion allowed, from every phase to every phase.
TEST(GlyphLayerModel, StateTable) {
    const GlyphPhase phases[] = {GlyphPhase::running(), GlyphPhase::starting(), GlyphPhase::stopping(Date{7}),
                                 GlyphPhase::idle(), GlyphPhase::stopped()};
    for (auto make : {docker, database, server, node}) {
        // The empty optional stands for a model that was never applied before, so every
        // first-apply path is covered too.
        for (std::optional<GlyphPhase> before :
             {std::optional<GlyphPhase>{}, std::optional(phases[0]), std::optional(phases[1]), std::optional(phases[2]),
              std::optional(phases[3]), std::optional(phases[4])}) {
            for (const auto& after : phases) {
                Glyph glyph;
                if (before) glyph.model.apply(make(*before, true));
                // 0.2 s passes between the two applies, so a settle starts from a mid-cycle value
                // instead of a loop's start.
                glyph.time += 0.2;
                auto configuration = make(after, true);
                glyph.model.apply(configuration);
                bool waves = configuration.symbol == "dot.radiowaves.left.and.right";
                // Only the bob and the pulse have container loops; the waves move their own
                // layers, and the leaf is still.
                bool loops = configuration.symbol == "shippingbox.fill" || configuration.symbol == "cylinder.fill";
                auto keys = glyph.containerKeys();
                auto has = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
                // Labels a failure with the symbol and the two phase kinds; -1 marks no earlier
                // phase.
                std::string where = configuration.symbol + " " + std::to_string(before ? int(before->kind()) : -1) +
                                    " -> " + std::to_string(int(after.kind()));
                switch (after.kind()) {
                case GlyphPhase::Kind::running:
                    EXPECT_EQ(has("motion"), loops) << where;
                    EXPECT_FALSE(has("starting") || has("settle")) << where;
                    EXPECT_EQ(glyph.waveKeys(0) == Keys{"wave"}, waves) << where;
                    if (waves) {
                        EXPECT_EQ(glyph.model.waveLayer(0).opacity, 0) << where;
                    }
                    break;
                case GlyphPhase::Kind::starting:
                    EXPECT_EQ(keys, Keys{"starting"}) << where;
                    EXPECT_EQ(glyph.model.waveLayer(0).opacity, 0) << where;
                    break;
                case GlyphPhase::Kind::stopping: {
                    bool wasRunning = before && before->kind() == GlyphPhase::Kind::running;
                    bool wasStarting = before && before->kind() == GlyphPhase::Kind::starting;
                    // A settle appears only when a container loop was running; a stop from any
                    // other phase has nothing to ease back.
                    EXPECT_EQ(has("settle"), wasRunning && loops) << where;
                    // A blink carries over into stopping when the stop came while starting.
                    EXPECT_EQ(has("starting"), wasStarting) << where;
                    EXPECT_FALSE(has("motion")) << where;
                    if (waves && wasRunning) {
                        EXPECT_EQ(glyph.waveKeys(0), Keys{"settle"}) << where;
                    }
                    EXPECT_EQ(glyph.model.waveLayer(0).opacity, 0) << where;
                    break;
                }
                case GlyphPhase::Kind::idle:
                    EXPECT_TRUE(keys.empty()) << where;
                    // Idle waves are lit and steady at opacity 1, with no wave animation.
                    EXPECT_EQ(glyph.model.waveLayer(0).opacity, waves ? 1 : 0) << where;
                    break;
                case GlyphPhase::Kind::stopped:
                    EXPECT_TRUE(keys.empty()) << where;
                    EXPECT_EQ(glyph.model.waveLayer(1).opacity, 0) << where;
                    break;
                }
            }
        }
    }
}

TEST(GlyphLayerModel, NothingMovesWithoutMotion) {
    const GlyphPhase phases[] = {GlyphPhase::running(), GlyphPhase::starting(), GlyphPhase::stopping(Date{7}),
                                 GlyphPhase::idle(), GlyphPhase::stopped()};
    for (auto make : {docker, database, server, node}) {
        for (const auto& phase : phases) {
            Glyph glyph;
            glyph.model.apply(make(GlyphPhase::running(), true));
            // Motion is turned off after a running loop has started, which checks that turning it
            // off also ends loops already running.
            glyph.model.apply(make(phase, false));
            auto configuration = make(phase, false);
            bool waves = configuration.symbol == "dot.radiowaves.left.and.right";
            EXPECT_FALSE(glyph.model.isAnimating()) << configuration.symbol << int(phase.kind());
            bool running = phase.kind() == GlyphPhase::Kind::running;
            // Without motion, running waves are shown fully lit and steady instead of cycling.
            EXPECT_EQ(glyph.model.waveLayer(0).opacity, waves && running ? 1 : 0);
            EXPECT_EQ(glyph.model.waveLayer(1).opacity, waves && running ? 1 : 0);
            // Colours and the glow still follow the phase.
            EXPECT_EQ(glyph.model.container().shadowOpacity, running ? 0.45 : 0);
            // The dimmed image and the glow still follow the phase even with motion off.
            EXPECT_EQ(glyph.model.symbolContents().current->dimmed, phase.kind() == GlyphPhase::Kind::stopped);
        }
    }
}

TEST(GlyphLayerModel, MotionAllowedAgainRestartsTheLoopElsewhere) {
    Glyph glyph;
    glyph.model.apply(docker(GlyphPhase::running()));
    glyph.model.apply(docker(GlyphPhase::running(), false));
    EXPECT_TRUE(glyph.containerKeys().empty());
    glyph.draw = 0.75;
    glyph.model.apply(docker(GlyphPhase::running(), true));
    EXPECT_EQ(glyph.containerKeys(), Keys{"motion"});
    // The loop restarts from the new draw: 0.75 × 2.2 = 1.65 s into its cycle.
    EXPECT_DOUBLE_EQ(glyph.containerAnimation("motion").timeOffset, 0.75 * 2.2);

    Glyph starting;
    starting.model.apply(docker(GlyphPhase::starting(), false));
    // A blink is not started while motion is off, but it appears as soon as motion is allowed
    // again.
    EXPECT_TRUE(starting.containerKeys().empty());
    starting.model.apply(docker(GlyphPhase::starting(), true));
    EXPECT_EQ(starting.containerKeys(), Keys{"starting"});
}

TEST(GlyphLayerModel, OnlyTheSixChangesRedraw) {
    Glyph glyph;
    glyph.model.apply(docker(GlyphPhase::starting()));
    // Starting and idle are both lit, so the image does not change.
    EXPECT_FALSE(glyph.model.apply(docker(GlyphPhase::idle())).redrawn);            // lit to lit
    EXPECT_TRUE(glyph.model.apply(docker(GlyphPhase::running())).redrawn);          // to running
    EXPECT_TRUE(glyph.model.apply(docker(GlyphPhase::stopping(Date{1}))).redrawn);  // from running
    // A stop that differs only in its date is applied again but draws the same image.
    EXPECT_FALSE(glyph.model.apply(docker(GlyphPhase::stopping(Date{2}))).redrawn); // a new date only
    EXPECT_TRUE(glyph.model.apply(docker(GlyphPhase::stopped())).redrawn);          // lit state
    auto bigger = docker(GlyphPhase::stopped());
    bigger.size = 20;
    EXPECT_TRUE(glyph.model.apply(bigger).redrawn);
    auto other = bigger;
    other.symbol = "leaf.fill";
    auto changes = glyph.model.apply(other);
    EXPECT_TRUE(changes.redrawn && changes.needsLayout);
    // Only the animation changes here: the image stays, yet layout is still asked for.
    other.animation = GlyphAnimation::still();
    changes = glyph.model.apply(other);
    EXPECT_TRUE(!changes.redrawn && changes.needsLayout);
}

TEST(GlyphPhase, EqualityAndLight) {
    EXPECT_EQ(GlyphPhase::stopping(Date{1}), GlyphPhase::stopping(Date{1}));
    EXPECT_NE(GlyphPhase::stopping(Date{1}), GlyphPhase::stopping(Date{2}));
    EXPECT_NE(GlyphPhase::running(), GlyphPhase::idle());
    for (auto phase : {GlyphPhase::running(), GlyphPhase::idle(), GlyphPhase::starting(), GlyphPhase::stopping(Date{})})
        EXPECT_TRUE(phase.isLit());
    EXPECT_FALSE(GlyphPhase::stopped().isLit());
    auto a = docker(GlyphPhase::stopping(Date{1}));
    auto b = docker(GlyphPhase::stopping(Date{2}));
    // Unequal dates make the configurations unequal, so a repeated stop request is not skipped as
    // an equal one.
    EXPECT_NE(a, b); // a new stop request applies again
}

TEST(TimingFunction, EndsAndShape) {
    for (auto timing : {TimingFunction::linear(), TimingFunction::easeInEaseOut(), TimingFunction::standard(),
                        TimingFunction{0, 0, 0.2, 1}}) {
        EXPECT_EQ(timing.value(0), 0);
        EXPECT_EQ(timing.value(1), 1);
        double previous = 0;
        for (double p = 0.05; p < 1; p += 0.05) {
            double v = timing.value(p);
            // Each curve must never fall as progress rises, within rounding of 1e-9, sampled every
            // 0.05.
            EXPECT_GE(v, previous - 1e-9);
            previous = v;
        }
    }
    EXPECT_NEAR(TimingFunction::linear().value(0.3), 0.3, 1e-6);
    EXPECT_NEAR(TimingFunction::easeInEaseOut().value(0.5), 0.5, 1e-6);
    // At 0.2 the ease-in end lags behind linear, which shows the curve starts slowly.
    EXPECT_LT(TimingFunction::easeInEaseOut().value(0.2), 0.2);
}

} // namespace
} // namespace ruvo
