#include "AppUI/Glyph/ProcessGlyph.h"

#include "AppUI/Glyph/GlyphLayerView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QVariant>

#include <cmath>
#include <mutex>

namespace ruvo {
namespace {

constexpr const char* pausedProperty = "ruvoGlyphAnimationsPaused";
constexpr const char* reduceMotionProperty = "ruvoReduceMotion";

// Glyphs are decoration: assistive technologies are told they are not there.
class HiddenAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
};

QAccessibleInterface* hiddenGlyphs(const QString& className, QObject* object) {
    if (object && object->isWidgetType() &&
        (className == QLatin1String("ruvo::ProcessGlyph") || className == QLatin1String("ruvo::GlyphLayerView")))
        return new HiddenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// An environment value: the nearest widget upwards that sets it decides; false when none does.
bool inherited(const QWidget* widget, const char* property) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant value = w->property(property);
        if (value.isValid()) return value.toBool();
    }
    return false;
}

void setOnContainer(QWidget* container, const char* property, bool value) {
    container->setProperty(property, value);
    if (auto* glyph = qobject_cast<ProcessGlyph*>(container)) glyph->setPhase(glyph->phase());
    for (auto* glyph : container->findChildren<ProcessGlyph*>()) glyph->setPhase(glyph->phase());
}

int frameSide(double size) { return int(std::ceil(size + 6)); }

} // namespace

ProcessGlyph::ProcessGlyph(const ProcessCategory& category, GlyphPhase phase, double size, AnimationTimeline& timeline,
                           QWidget* parent)
    // The glyph's look (symbol, tint, motion) is the same in every interface language.
    : QWidget(parent), style_(&CategoryStyle::of(category, Language::portuguese)), phase_(phase), size_(size),
      layerView_(new GlyphLayerView(timeline, this)) {
    static std::once_flag accessibility;
    std::call_once(accessibility, [] { QAccessible::installFactory(hiddenGlyphs); });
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

void ProcessGlyph::setSymbolSize(double size) {
    size_ = size;
    setFixedSize(frameSide(size_), frameSide(size_));
    refresh();
}

GlyphConfiguration ProcessGlyph::configuration() const {
    bool animates = !reduceMotion(this) && !animationsPaused(this);
    return GlyphConfiguration{style_->symbol, style_->tint, style_->animation, phase_, size_, animates};
}

void ProcessGlyph::refresh() { layerView_->apply(configuration()); }

bool ProcessGlyph::event(QEvent* event) {
    // Moved under another container: the environment may differ there.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) refresh();
    return QWidget::event(event);
}

void ProcessGlyph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layerView_->setGeometry(rect());
}

void ProcessGlyph::setAnimationsPaused(QWidget* container, bool paused) {
    setOnContainer(container, pausedProperty, paused);
}

bool ProcessGlyph::animationsPaused(const QWidget* widget) { return inherited(widget, pausedProperty); }

void ProcessGlyph::setReduceMotion(QWidget* container, bool reduceMotion) {
    setOnContainer(container, reduceMotionProperty, reduceMotion);
}

bool ProcessGlyph::reduceMotion(const QWidget* widget) { return inherited(widget, reduceMotionProperty); }

} // namespace ruvo
