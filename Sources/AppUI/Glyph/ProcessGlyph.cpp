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

ProcessGlyph::ProcessGlyph(const ProcessCategory& category, GlyphPhase phase, double size, AnimationTimeline& timeline,
                           QWidget* parent)
    // The glyph's look (symbol, tint, motion) is the same in every interface language.
    : QWidget(parent), style_(&CategoryStyle::of(category, Language::portuguese)), phase_(phase), size_(size),
      layerView_(new GlyphLayerView(timeline, this)) {
    // Glyphs are decoration.
    AccessibilityHiding::hide(this);
    AccessibilityHiding::hide(layerView_);
    setObjectName("processGlyph");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(frameSide(size_), frameSide(size_));
    layerView_->setGeometry(rect());
    refresh();
}

void ProcessGlyph::setCategory(const ProcessCategory& category) {
    style_ = &CategoryStyle::of(category, Language::portuguese);
    refresh();
}

void ProcessGlyph::setPhase(GlyphPhase phase) {
    phase_ = phase;
    refresh();
}

GlyphConfiguration ProcessGlyph::configuration() const {
    bool animates = !ViewEnvironment::flag(this, ViewEnvironment::reduceMotion) &&
                    !ViewEnvironment::flag(this, ViewEnvironment::glyphAnimationsPaused);
    return GlyphConfiguration{style_->symbol, style_->tint, style_->animation, phase_, size_, animates};
}

void ProcessGlyph::refresh() { layerView_->apply(configuration()); }

bool ProcessGlyph::event(QEvent* event) {
    // Moved under another container: the environment may differ there.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
        event->type() == ViewEnvironment::changeEvent())
        refresh();
    return QWidget::event(event);
}

void ProcessGlyph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layerView_->setGeometry(rect());
}

} // namespace ruvo
