#pragma once

#include "AppUI/Support/Look.h"

#include <QObject>
#include <QVariantAnimation>

class QPainter;
class QWidget;

namespace ruvo {

// The background of one row: the fill of its current state, changing with the highlight ease-out.
// It repaints its row while a change plays.
class RowBackground : public QObject {
    Q_OBJECT
public:
    explicit RowBackground(QWidget* row);

    Look::RowFill fill() const { return fill_; }
    void setFill(Look::RowFill fill, bool animated = true);
    // The Claude tint a linked row lights up in.
    void setLinkTint(const QColor& tint);
    bool isChanging() const { return fade_.state() == QAbstractAnimation::Running; }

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
    QVariantAnimation fade_;
};

} // namespace ruvo
