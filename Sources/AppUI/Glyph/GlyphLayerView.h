#pragma once

#include "AppUI/Glyph/GlyphConfiguration.h"
#include "AppUI/Glyph/GlyphFrameCache.h"
#include "AppUI/Glyph/GlyphLayerModel.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ruvo {

class AnimationTimeline;

// Paints one glyph from its layer model at the timeline's frame time: the glow, the symbol and the two
// wave layers, moved and faded as the model's animations say. It asks the timeline for frames only
// while it is visible and something moves, at the rate its motion needs (GlyphLayerModel), keeps to
// that rate's grid of the timeline's clock when the tick runs faster for other views, and repaints on a
// frame only when what it shows has changed and some of it is inside its window. Each paint copies a
// finished frame that glyphs of the same look and phase share (GlyphFrameCache).
class GlyphLayerView : public QWidget {
    Q_OBJECT
public:
    using Configuration = GlyphConfiguration;

    // Set to true on a widget that draws no pixels of its own, so that a glyph beneath it may still draw its
    // frames straight into the window.
    static constexpr const char* drawsNothing = "ruvoDrawsNothing";

    explicit GlyphLayerView(AnimationTimeline& timeline, QWidget* parent = nullptr);
    ~GlyphLayerView() override;

    void setConfiguration(const Configuration& configuration);
    const GlyphLayerModel& model() const { return model_; }
    // The rate asked for while it wants frames.
    int framesPerSecond() const { return framesPerSecond_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a paint at `time` shows, in steps too small to see apart: the container's opacity, lift and glow, and
    // the opacity and cross-fade of each of the three layers.
    using Presentation = GlyphFrameCache::Phase;

    void updateFrameRequest();
    void frame();
    Presentation presentationAt(double time) const;
    // The part of it inside every ancestor, up to the window (empty when scrolled or folded out of sight), and
    // where it lies in the window.
    QRect visibleRect(QPoint& origin) const;
    // Everything but the phase that a frame depends on, made again only when some of it changed.
    const std::string& look(double pixelRatio);
    std::string makeLook(double pixelRatio) const;
    void drawFrame(QPainter& painter, const Presentation& shown, double pixelRatio);
    // The finished frame of `shown`, its images made at `pixelRatio` and the frame at `scale` device pixels a point.
    const GlyphFrameCache::Frame& frameAt(const Presentation& shown, double pixelRatio, double scale);
    // Keeps the pixels beneath this view that a paint into its window has just laid down, before it draws, and
    // says whether the paint reaches the window at all.
    bool keepUnderlay(const QRegion& painted);
    bool coveredFromAbove() const;
    // Draws the next frame straight over the kept pixels beneath, where they are known for all of `changed`.
    bool drawOver(const QRect& changed, QPoint origin, const Presentation& next, const GlyphFrameCache::Frame& frame);
    QColor colour(const GlyphImage& image) const;
    const QImage& render(const GlyphImage& image, double pixelRatio);
    const QImage& glow(const GlyphImage& image, double pixelRatio);
    void drawContents(QPainter& painter, const GlyphLayerContents& contents, double fade, double opacity,
                      double pixelRatio);

    AnimationTimeline& timeline_;
    GlyphLayerModel model_;
    bool wantsFrames_ = false;
    QMetaObject::Connection frameConnection_;
    int framesPerSecond_ = GlyphLayerModel::mostFramesPerSecond;
    double lastSlot_ = -1;                // the frame of this glyph's grid that the last tick fell in
    std::optional<Presentation> painted_; // what the last paint showed
    QRect inked_;                         // where this view's pixels may not be clear on screen
    // The pixels beneath this view in its window, so that a frame can be drawn without painting what lies beneath.
    struct Underlay {
        QImage pixels; // of the view's rectangle, at the window's pixel ratio
        QRegion kept;  // where they are known
        QPoint origin; // where the view lay in its window
        QSize windowSize;
    };
    std::optional<Underlay> underlay_;
    mutable std::vector<QPointer<const QWidget>> drawingNothing_; // widgets over it found to draw nothing
    GlyphFrameCache& frames_;
    struct CachedLook {
        int generation; // of the images and colours
        double pixelRatio;
        std::array<bool, 3> fading; // whether each layer cross-fades
        std::string key;
    };
    std::optional<CachedLook> look_;
    int lookGeneration_ = 0;

    // The images of this glyph's layers and their glows, made once: few, and dropped whenever the images change.
    struct CachedImage {
        GlyphImage image;
        QRgb colour;
        double pixelRatio;
        QImage picture;
    };
    std::vector<CachedImage> images_;
    std::vector<CachedImage> glows_;
};

} // namespace ruvo
