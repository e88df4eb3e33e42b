#pragma once

#include "AppUI/Glyph/GlyphConfiguration.h"
#include "AppUI/Glyph/GlyphPhase.h"
#include "AppUI/Support/CategoryStyle.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace ruvo {

class GlyphLayerView;
class ViewEnvironment;

// The small animated icon of a category: its symbol in its tint, moving as the phase says, in a
// square 6 points larger than the symbol's point size, on the environment's clock. Glyph motion stops
// while the environment pauses it (a hidden popover) or reduces motion. The frame does not clip: the
// glow and the bob reach past it, drawn by a layer that stands over the glyph in the nearest enclosing
// widget that is more than a tight frame around it.
class ProcessGlyph : public QWidget {
    Q_OBJECT
public:
    // How far past its frame the glyph may draw.
    static constexpr int overflow = 6;

    ProcessGlyph(const ProcessCategory& category, GlyphPhase phase, double size, const ViewEnvironment& environment,
                 QWidget* parent = nullptr);
    ~ProcessGlyph() override;

    const CategoryStyle& style() const { return *style_; }
    GlyphPhase phase() const { return phase_; }
    double symbolSize() const { return size_; }
    void setCategory(const ProcessCategory& category);
    void setPhase(GlyphPhase phase);

    // What the layer view is given now.
    GlyphConfiguration configuration() const;
    GlyphLayerView* layerView() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    // Finds where the layer stands and watches the frames between it and the glyph.
    void placeLayer();
    // Keeps the layer over the glyph, shown while the glyph is.
    void followLayer();

    const ViewEnvironment& environment_;
    const CategoryStyle* style_;
    GlyphPhase phase_;
    double size_;
    QPointer<GlyphLayerView> layerView_;
    QPointer<QWidget> host_;
    std::vector<QPointer<QWidget>> frames_;
};

} // namespace ruvo
