#pragma once

#include "AppUI/Support/Look.h"
#include "AppUI/Support/TimelineAnimation.h"

#include <QObject>

class QPainter;
class QWidget;

namespace ruvo {

class AnimationTimeline;

// The background of one row: the fill of its current state, changing with the highlight ease-out on
// the views' timeline.
// It repaints its row while a change plays.
class RowBackground : public QObject {
    Q_OBJECT
public:
    RowBackground(QWidget* row, AnimationTimeline& timeline);

    Look::RowFill fill() const { return fill_; }
    void setFill(Look::RowFill fill, bool animated = true);
    // The Claude tint a linked row lights up in.
    void setLinkTint(const QColor& tint);
    bool isChanging() const { return fade_.isRunning(); }

    // The fill colour on screen now.
    QColor colour() const;
    void paint(QPainter& painter, const QRectF& rect) const;

private:
    QColor target(Look::RowFill fill) const;
    double progress() const;

    QWidget* row_;
    Look::RowFill fill_ = Look::RowFill::none;
    Look::RowFill previousFill_ = Look::RowFill::none;
    QColor previousColour_ = Qt::transparent;
    QColor linkTint_;
    TimelineAnimation fade_;
};

} // namespace ruvo
