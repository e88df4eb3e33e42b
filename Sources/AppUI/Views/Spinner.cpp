/*
 * Draws twelve spokes whose brightness trails a lead spoke that moves with the timeline's clock.
 * Frames are requested while the spinner is shown and released on hide and on destruction. On each
 * frame it repaints only when the lead spoke differs from the one last painted.
 */
#include "AppUI/Views/Spinner.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"

#include <QPainter>

#include <cmath>

namespace ruvo {

namespace {
constexpr int spokes = 12;
}

Spinner::Spinner(AnimationTimeline& timeline, QWidget* parent) : QWidget(parent), timeline_(timeline) {
    setObjectName("spinner");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&timeline_, &AnimationTimeline::frame, this, [this] {
        // The drawing changes only when the lead passes to the next spoke.
        if (isVisible() && leadSpoke() != paintedLead_) update();
    });
}

Spinner::~Spinner() { timeline_.releaseFrames(this); }

void Spinner::showEvent(QShowEvent* event) {
    timeline_.requestFrames(this);
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    timeline_.releaseFrames(this);
    QWidget::hideEvent(event);
}

// The clock times 12, floored, modulo 12: now 2.3 gives 27, so spoke 3 leads.
int Spinner::leadSpoke() const { return int(std::floor(timeline_.now() * spokes)) % spokes; }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPointF centre = QRectF(rect()).center();
    double outer = side / 2.0 - 0.5;
    double inner = outer * 0.5;
    int lead = leadSpoke();
    // Recorded so the frame handler can skip frames in which the lead has not moved.
    paintedLead_ = lead;
    QColor ink = Look::primary(palette());
    for (int i = 0; i < spokes; ++i) {
        // The leading spoke is brightest; the ones behind it fade.
        int behind = (lead - i + spokes) % spokes;
        // 0.85 less 0.07 per step behind, never below 0.18: the lead is 0.85, five behind is 0.5,
        // ten behind would be 0.15 and stays at 0.18.
        double opacity = std::max(0.18, 0.85 - behind * 0.07);
        // Subtracting π/2 puts spoke 0 at the top, with the spokes following clockwise on screen.
        double angle = i * 2 * M_PI / spokes - M_PI / 2;
        QPointF direction(std::cos(angle), std::sin(angle));
        painter.setPen(QPen(Look::withOpacity(ink, opacity), 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
}

} // namespace ruvo
