#pragma once

#include "AppUI/Glyph/GlyphConfiguration.h"
#include "AppUI/Glyph/GlyphLayerModel.h"

#include <QImage>
#include <QMetaObject>
#include <QWidget>

#include <map>

namespace ruvo {

class AnimationTimeline;

// Paints one glyph from its layer model at the timeline's time: the glow, the symbol and the two
// wave layers, moved and faded as the model's animations say. It asks the timeline for frames only
// while it is visible and something moves.
class GlyphLayerView : public QWidget {
    Q_OBJECT
public:
    using Configuration = GlyphConfiguration;

    explicit GlyphLayerView(AnimationTimeline& timeline, QWidget* parent = nullptr);
    ~GlyphLayerView() override;

    void setConfiguration(const Configuration& configuration);
    const GlyphLayerModel& model() const { return model_; }
    bool wantsFrames() const { return wantsFrames_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateFrameRequest();
    QColor colour(const GlyphImage& image) const;
    QImage render(const GlyphImage& image, double pixelRatio) const;
    const QImage& glow(const GlyphImage& image, double pixelRatio);
    void drawContents(QPainter& painter, const GlyphLayerContents& contents, double fade, double opacity,
                      double pixelRatio);

    AnimationTimeline& timeline_;
    GlyphLayerModel model_;
    bool wantsFrames_ = false;
    QMetaObject::Connection frameConnection_;
    std::map<std::pair<std::string, double>, QImage> glows_; // by image description and pixel ratio
};

} // namespace ruvo
