/*
 * Hosts the undo bar and brings it in and out on an AnimatedValue spring whenever the model's undo
 * notice changes. apply creates or updates the bar and moves the reveal toward 1 while a notice
 * exists, or toward 0 once it is gone. Each value change calls place, which slides the bar up from
 * below, fades it while in motion and refreshes the strip's height, scaled by the reveal. When the
 * reveal settles at zero with no notice, the bar is deleted.
 */
#include "AppUI/Views/UndoStrip.h"

#include "AppUI/Views/Transition.h"
#include "AppUI/Views/ViewContext.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// The bar's arrival and departure, and the height they change, spring together.
const SpringCurve undoSpring(0.25, 0.85);

} // namespace

UndoStrip::UndoStrip(ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), reveal_(context.timeline(), this) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    reveal_.setSpring(undoSpring);
    connect(&reveal_, &AnimatedValue::valueChanged, this, [this] { place(); });
    connect(&reveal_, &AnimatedValue::settled, this, [this] {
        // The notice is checked again because one may have come back while the bar was leaving;
        // the bar is then kept for apply to bring back in.
        if (reveal_.value() <= 0 && bar_ && !context_.model().undoNotice()) {
            bar_->deleteLater();
            bar_ = nullptr;
        }
        place();
    });
    connect(&context_.model(), &AppModel::undoNoticeChanged, this, &UndoStrip::apply);
    apply();
}

QSize UndoStrip::sizeHint() const {
    if (!bar_) return QSize(0, 0);
    // A bar 40 high at reveal 0.5 makes the strip 20 high.
    return QSize(0, int(std::lround(bar_->sizeHint().height() * std::clamp(reveal_.value(), 0.0, 1.0))));
}

void UndoStrip::resizeEvent(QResizeEvent*) { place(); }

void UndoStrip::apply() {
    const auto& notice = context_.model().undoNotice();
    bool animated = Transition::animates(this, context_.environment());
    auto motion = animated ? AnimatedValue::Motion::spring : AnimatedValue::Motion::immediate;
    if (notice) {
        if (bar_) {
            bar_->setNotice(*notice);
        } else {
            bar_ = new UndoBar(*notice, context_, this);
            bar_->show();
        }
        reveal_.moveTo(1, motion);
    } else {
        reveal_.moveTo(0, motion);
    }
    place();
}

void UndoStrip::place() {
    double reveal = std::clamp(reveal_.value(), 0.0, 1.0);
    if (bar_) {
        int height = bar_->sizeHint().height();
        // The bar keeps its full height and is pushed down by the part not yet revealed. At height
        // 40 and reveal 0.25 its top is at y 30, so only its top 10 shows in a strip 10 high.
        bar_->setGeometry(0, int(std::lround((1 - reveal) * height)), width(), height);
        // The bar fades with the same spring that brings it in.
        if (reveal > 0 && reveal < 1) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(bar_->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(bar_);
                bar_->setGraphicsEffect(effect);
            }
            effect->setOpacity(reveal);
        } else if (bar_->graphicsEffect()) {
            bar_->setGraphicsEffect(nullptr);
        }
        bar_->setVisible(reveal > 0);
    }
    updateGeometry();
}

} // namespace ruvo
