/*
 * Paints the panel's background and keeps its direct child widgets laid over it. setShaded moves
 * shade_ either through a TimelineAnimation built in setEnvironment or straight to its target, and
 * paintEvent turns shade_ into a colour through fillColour. fillWithChildren sizes every direct
 * non-window child to the whole glass or to a held strip, and masks it to the rounded outline
 * while translucent. It runs again on resize, when a child is polished, when translucency changes
 * and when a width is held or released.
 */
#include "AppUI/Views/DesktopPanelGlass.h"

#include "AppUI/Support/Look.h"
#include "AppUI/Support/TimelineAnimation.h"
#include "AppUI/Support/ViewEnvironment.h"

#include <QChildEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// How much of the window colour the glass keeps; the desktop behind shows through the rest.
constexpr double glassOpacity = 0.72;

} // namespace

DesktopPanelGlass::DesktopPanelGlass(QWidget* parent) : QWidget(parent) {
    setObjectName("desktopPanelGlass");
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

DesktopPanelGlass::~DesktopPanelGlass() = default;

void DesktopPanelGlass::setEnvironment(const ViewEnvironment* environment) {
    // Drops any earlier animation and its connection first, so a replaced environment's timeline
    // stops driving shade_; with a null environment no animation is left, which sends setShaded
    // down its instant path.
    animation_.reset();
    environment_ = environment;
    if (!environment_) return;
    animation_ =
        std::make_unique<TimelineAnimation>(environment_->timeline(), QEasingCurve::InOutQuad, shadeDuration, this);
    // Both ends start at the current shade, so the animation rests at the value already on screen
    // until setShaded gives it a target.
    animation_->setStartValue(shade_);
    animation_->setEndValue(shade_);
    connect(animation_.get(), &TimelineAnimation::valueChanged, this, [this](double value) {
        shade_ = value;
        update();
    });
}

void DesktopPanelGlass::setShaded(bool shaded) {
    if (shaded == shaded_) return;
    shaded_ = shaded;
    double target = shaded ? shadedAlpha : shadeAlpha;
    // animation_ exists only while environment_ is set, so it also guards the dereference; a
    // hidden glass jumps straight to the target.
    if (animation_ && !environment_->reduceMotion() && isVisible()) {
        // From the shade on screen now, also in the middle of a change.
        animation_->setStartValue(shade_);
        animation_->setEndValue(target);
        animation_->start();
        return;
    }
    // Stops a running motion so that its later ticks cannot overwrite the value set here.
    if (animation_) animation_->stop();
    shade_ = target;
    update();
}

void DesktopPanelGlass::setTranslucent(bool translucent) {
    if (translucent == translucent_) return;
    translucent_ = translucent;
    // The children's masks depend on translucent_, so they are applied or cleared again.
    fillWithChildren();
    update();
}

QColor DesktopPanelGlass::fillColour(double shade) const {
    QColor window = palette().color(QPalette::Window);
    if (translucent_) {
        // The glass, then the shade over it, composed as one source-over colour.
        double glass = glassOpacity;
        // Source-over of the black shade on the glass: with shade 0.26, alpha = 0.26 + 0.72 × 0.74
        // ≈ 0.793; black adds no colour, so a window channel of 255 becomes 255 × 0.533 / 0.793 ≈
        // 171.
        double alpha = shade + glass * (1 - shade);
        auto channel = [&](int value) { return int(std::lround(value * glass * (1 - shade) / alpha)); };
        QColor colour(channel(window.red()), channel(window.green()), channel(window.blue()));
        colour.setAlphaF(float(alpha));
        return colour;
    }
    return Look::mix(window, Qt::black, shade);
}

void DesktopPanelGlass::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (translucent_) {
        // Source mode first clears the backing to fully transparent, so the corners outside the
        // rounded path show the desktop and not earlier pixels.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillPath(Look::continuousRoundedRect(QRectF(rect()), cornerRadius), fillColour(shade_));
    } else {
        // The opaque fallback fills the whole rectangle, with no rounding.
        painter.fillRect(rect(), fillColour(shade_));
    }
}

void DesktopPanelGlass::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fillWithChildren();
}

void DesktopPanelGlass::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // A newly added child is sized and masked once it is polished, without waiting for the next
    // resize.
    if (event->type() == QEvent::ChildPolished) fillWithChildren();
}

void DesktopPanelGlass::holdContentWidth(int width, Qt::Edge edge) {
    // Clamped to at least 1, so isHoldingContentWidth is true after any hold, even one of zero or
    // a negative width.
    heldWidth_ = std::max(1, width);
    // Any edge other than the right one counts as the left.
    heldEdge_ = edge == Qt::RightEdge ? Qt::RightEdge : Qt::LeftEdge;
    fillWithChildren();
}

void DesktopPanelGlass::releaseContentWidth() {
    heldWidth_ = 0;
    fillWithChildren();
}

void DesktopPanelGlass::fillWithChildren() {
    QRect area = rect();
    if (heldWidth_ > 0) {
        // Against the right edge the strip starts at width minus the held width: a glass 600 wide
        // holding 400 puts the content at x 200.
        int left = heldEdge_ == Qt::RightEdge ? width() - heldWidth_ : 0;
        area = QRect(left, 0, heldWidth_, height());
    }
    // The content is cut to the glass's rounded corners, where there are any.
    QRegion rounded(Look::continuousRoundedRect(QRectF(rect()), cornerRadius).toFillPolygon().toPolygon());
    for (auto* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Child windows such as popups parented here keep their own geometry.
        if (child->isWindow()) continue;
        child->setGeometry(area);
        if (translucent_)
            child->setMask(rounded.translated(-area.topLeft()));
        else
            child->clearMask();
    }
}

} // namespace ruvo
