/*
 * Reveals one content widget by growing its own height from zero to the content's height, driven
 * by a TimelineAnimation spring whose value is the progress. setUnfolded starts the spring from
 * the current progress, or changes at once when there is no motion. Every value change calls
 * apply, which shows the panel while unfolded or moving, fades the content only while moving, and
 * shifts it up by offset times the part still folded. The size hints scale the content's height by
 * the progress. folded is emitted when a fold ends, whether on the spring or at once.
 */
#include "AppUI/Views/UnfoldingPanel.h"

#include "AppUI/Support/Look.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

UnfoldingPanel::UnfoldingPanel(double offset, AnimationTimeline& timeline, QWidget* parent)
    : QWidget(parent), offset_(offset), spring_(timeline, Look::rowSpring(), this) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    spring_.setStartValue(0.0);
    spring_.setEndValue(0.0);
    connect(&spring_, &TimelineAnimation::valueChanged, this, [this] { apply(); });
    connect(&spring_, &TimelineAnimation::finished, this, [this] {
        apply();
        // Only a finished fold signals; a spring that finishes unfolding stays silent.
        if (!unfolded_) emit folded();
    });
    setVisible(false);
}

void UnfoldingPanel::setContent(QWidget* content) {
    if (content == content_) return;
    // The old content may hold the button whose click folded the panel: it goes once the click has returned.
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    // The old effect belonged to the old content and goes with it, so the pointer is dropped
    // rather than reused.
    fade_ = nullptr;
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->show();
    }
    apply();
}

void UnfoldingPanel::setContent(QWidget* content, QMargins margins) {
    // The wrapper becomes the content, so it is the wrapper that a later setContent deletes.
    auto* wrapper = new QWidget;
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    layout->addWidget(content);
    setContent(wrapper);
}

void UnfoldingPanel::setSpring(SpringCurve spring) { spring_.setSpring(spring); }

double UnfoldingPanel::progress() const {
    // At rest the progress comes from the state as exactly 0 or 1, not from the spring's last
    // value, which an immediate change never moved.
    if (!isMoving()) return unfolded_ ? 1 : 0;
    return spring_.currentValue();
}

void UnfoldingPanel::setUnfolded(bool unfolded, bool animated) {
    if (unfolded == unfolded_) return;
    unfolded_ = unfolded;
    // With unfolded_ already flipped, progress() at rest would give the new end. The next line
    // resets it to the old end, while a running spring keeps its current value so a reversal turns
    // back from where the content is.
    double from = progress();
    if (!isMoving()) from = unfolded ? 0 : 1;
    spring_.stop();
    // Motion needs `animated` and a visible parent, or the panel itself visible when it has no
    // parent.
    bool moves = animated && (parentWidget() ? parentWidget()->isVisible() : isVisible());
    if (moves) {
        spring_.setStartValue(from);
        spring_.setEndValue(unfolded ? 1.0 : 0.0);
        spring_.start();
    }
    apply();
    // Without motion a fold is complete here, so folded is emitted at once.
    if (!moves && !unfolded) emit folded();
}

int UnfoldingPanel::contentHeight(int width) const {
    if (!content_) return 0;
    // Height-for-width is used only when the content supports it and the width is positive;
    // otherwise the content's size hint is used.
    if (content_->hasHeightForWidth() && width > 0) return content_->heightForWidth(width);
    return content_->sizeHint().height();
}

QSize UnfoldingPanel::sizeHint() const {
    QSize content = content_ ? content_->sizeHint() : QSize(0, 0);
    double shown = std::clamp(progress(), 0.0, 1.0);
    return QSize(content.width(), int(std::lround(contentHeight(width()) * shown)));
}

QSize UnfoldingPanel::minimumSizeHint() const {
    QSize content = content_ ? content_->minimumSizeHint() : QSize(0, 0);
    return QSize(content.width(), sizeHint().height());
}

int UnfoldingPanel::heightForWidth(int width) const {
    return int(std::lround(contentHeight(width) * std::clamp(progress(), 0.0, 1.0)));
}

void UnfoldingPanel::apply() {
    double value = progress();
    bool moving = isMoving();
    setVisible(unfolded_ || moving);
    if (content_) {
        // The effect draws through an offscreen copy: only while the content fades.
        if (moving && !fade_) {
            fade_ = new QGraphicsOpacityEffect(content_);
            content_->setGraphicsEffect(fade_);
        } else if (!moving && fade_) {
            content_->setGraphicsEffect(nullptr);
            fade_ = nullptr;
        }
        if (fade_) fade_->setOpacity(std::clamp(value, 0.0, 1.0));
        int height = contentHeight(width());
        // With offset 8 at progress 0.25 the content sits at y −lround(8 × 0.75) = −6; at progress
        // 1 it sits at 0.
        int shift = int(std::lround(-offset_ * (1 - std::clamp(value, 0.0, 1.0))));
        content_->setGeometry(0, shift, width(), height);
    }
    updateGeometry();
}

bool UnfoldingPanel::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // The content may have changed height, so it is resized in place, keeping its current
        // position so a slide under way is not disturbed, and the panel's hint is refreshed.
        if (content_) content_->setGeometry(content_->x(), content_->y(), width(), contentHeight(width()));
        updateGeometry();
    }
    return QWidget::event(event);
}

void UnfoldingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(content_->x(), content_->y(), width(), contentHeight(width()));
}

} // namespace ruvo
