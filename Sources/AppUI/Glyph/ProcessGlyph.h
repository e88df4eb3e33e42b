#pragma once

#include "AppUI/Glyph/GlyphConfiguration.h"
#include "AppUI/Glyph/GlyphPhase.h"
#include "AppUI/Support/CategoryStyle.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <QWidget>

namespace ruvo {

class GlyphLayerView;
class ViewEnvironment;

// The small animated icon of a category: its symbol in its tint, moving as the phase says, in a
// square 6 points larger than the symbol's point size, on the environment's clock. Glyph motion stops
// while the environment pauses it (a hidden popover) or reduces motion.
class ProcessGlyph : public QWidget {
    Q_OBJECT
public:
    ProcessGlyph(const ProcessCategory& category, GlyphPhase phase, double size, const ViewEnvironment& environment,
                 QWidget* parent = nullptr);

    const CategoryStyle& style() const { return *style_; }
    GlyphPhase phase() const { return phase_; }
    double symbolSize() const { return size_; }
    void setCategory(const ProcessCategory& category);
    void setPhase(GlyphPhase phase);

    // What the layer view is given now.
    GlyphConfiguration configuration() const;
    GlyphLayerView* layerView() const { return layerView_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    const ViewEnvironment& environment_;
    const CategoryStyle* style_;
    GlyphPhase phase_;
    double size_;
    GlyphLayerView* layerView_;
};

} // namespace ruvo
