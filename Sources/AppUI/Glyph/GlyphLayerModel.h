#pragma once

#include "AppUI/Glyph/AnimationLayer.h"
#include "AppUI/Glyph/GlyphConfiguration.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace ruvo {

// What one layer of a glyph shows: the symbol, or a part of it, in a colour at a size.
struct GlyphImage {
    std::string symbol;
    CategoryTint tint;
    bool dimmed = false; // the secondary text colour at half opacity instead of the tint
    double size = 0;
    std::optional<double> variableValue; // for a waves symbol: how far its wave marks are lit
    bool wavesOnly = false;              // only the lit wave marks, for a wave layer

    bool operator==(const GlyphImage&) const = default;
};

// A layer's image, and while a cross-fade plays, the image it fades from.
struct GlyphLayerContents {
    std::optional<GlyphImage> current;
    std::optional<GlyphImage> previous;
};

// The layers of one glyph and the motion they play, on an injected clock: a container (glow,
// bob, pulse, blink, settle) holding the symbol layer and two wave layers. `apply` turns a new
// configuration into the drawing and the animations the glyph's phase calls for; a view paints
// the presentation at the clock's time. Nothing here draws or ticks.
class GlyphLayerModel {
public:
    using Clock = std::function<double()>;
    using Random = std::function<double()>; // uniform in [0, 1)

    static constexpr double crossFadeDuration = 0.35;
    static constexpr double shadowRadius = 2.5;
    static constexpr double runningShadowOpacity = 0.45;

    // The two rates a glyph moves at, the slower half the faster, so that every glyph's frames fall on the
    // ticks of the faster rate and glyphs of one rate repaint on the same ticks.
    static constexpr int mostFramesPerSecond = 30;
    static constexpr int fewestFramesPerSecond = 15;
    // Frames a second the configuration's motion needs: a running glyph's bob or pulse at the slower rate when its
    // steepest step there stays under a third of a point or 1/16 of opacity, else at the faster; waves, which light up
    // in a fraction of their period, and the short motions of the other phases (blink, settle, cross-fades) at the
    // faster.
    static int framesPerSecond(const GlyphConfiguration& configuration);

    GlyphLayerModel(Clock clock, Random random);

    struct Changes {
        bool applied = false;     // false when the configuration equalled the last one
        bool needsLayout = false; // the symbol or the motion changed
        bool redrawn = false;     // the images were made again
    };
    Changes apply(const GlyphConfiguration& configuration);
    // Makes the images again, cross-fading when `animated` (used by `apply`, and with false when the
    // palette or the pixel scale changed).
    void renderContents(bool animated);

    const std::optional<GlyphConfiguration>& configuration() const { return configuration_; }
    const AnimationLayer& container() const { return container_; }
    const AnimationLayer& symbolLayer() const { return symbolLayer_; }
    const AnimationLayer& waveLayer(int index) const { return waveLayers_[index]; }
    const GlyphLayerContents& symbolContents() const { return symbolContents_; }
    const GlyphLayerContents& waveContents(int index) const { return waveContents_[index]; }

    double now() const { return clock_(); }
    // Whether anything moves at the clock's time.
    bool isAnimating() const;
    // Forgets animations that have ended and the images they faded from.
    void purge();

private:
    void updateMotion(const std::optional<GlyphConfiguration>& previous, const GlyphConfiguration& next);
    void startLoop(const GlyphConfiguration& configuration);
    void settle(const GlyphConfiguration& configuration);
    void removeAllMotion();
    void setWaveOpacity(double opacity);
    bool hasLoop(const GlyphConfiguration& configuration) const;
    void setContents(AnimationLayer& layer, GlyphLayerContents& contents, std::optional<GlyphImage> image,
                     bool animated);

    Clock clock_;
    Random random_;
    AnimationLayer container_;
    AnimationLayer symbolLayer_;
    std::array<AnimationLayer, 2> waveLayers_;
    GlyphLayerContents symbolContents_;
    std::array<GlyphLayerContents, 2> waveContents_;
    std::optional<GlyphConfiguration> configuration_;
};

} // namespace ruvo
