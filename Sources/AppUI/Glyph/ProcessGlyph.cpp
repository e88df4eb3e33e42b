#include "AppUI/Glyph/ProcessGlyph.h"

#include "AppUI/Glyph/GlyphLayerView.h"
#include "AppUI/Support/AccessibilityHiding.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QEvent>

#include <cmath>

namespace ruvo {
namespace {

int frameSide(double size) { return int(std::ceil(size + 6)); }

} // namespace

ProcessGlyph::ProcessGlyph(const ProcessCategory& category, GlyphPhase phase, double size,
                           const ViewEnvironment& environment, QWidget* parent)
    // The glyph's look (symbol, tint, motion) is the same in every interface language.
    : QWidget(parent), environment_(environment), style_(&CategoryStyle::of(category, Language::portuguese)),
      phase_(phase), size_(size), layerView_(new GlyphLayerView(environment.timeline(), this)) {
    // Glyphs are decoration.
    AccessibilityHiding::hide(this);
    AccessibilityHiding::hide(layerView_);
    setObjectName("processGlyph");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(frameSide(size_), frameSide(size_));
    layerView_->setGeometry(rect());
    connect(&environment_, &ViewEnvironment::glyphMotionPausedChanged, this, &ProcessGlyph::apply);
    connect(&environment_, &ViewEnvironment::reduceMotionChanged, this, &ProcessGlyph::apply);
    apply();
}

void ProcessGlyph::setCategory(const ProcessCategory& category) {
    style_ = &CategoryStyle::of(category, Language::portuguese);
    apply();
}

void ProcessGlyph::setPhase(GlyphPhase phase) {
    phase_ = phase;
    apply();
}

GlyphConfiguration ProcessGlyph::configuration() const {
    bool animates = !environment_.reduceMotion() && !environment_.glyphMotionPaused();
    return GlyphConfiguration{style_->symbol, style_->tint, style_->animation, phase_, size_, animates};
}

void ProcessGlyph::apply() { layerView_->setConfiguration(configuration()); }

void ProcessGlyph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layerView_->setGeometry(rect());
}

} // namespace ruvo
