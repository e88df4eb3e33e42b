#pragma once

#include "Drawing/TextFont.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

namespace ruvo {

class WidgetMotion;

// One line of text in the widget's font at a pixel size (a fraction kept), weight and colour, cut with an
// ellipsis when it does not fit.
class WidgetText : public QWidget {
    Q_OBJECT

public:
    WidgetText(QString text, double pixelSize, QFont::Weight weight, QColor colour, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    const QColor& colour() const { return colour_; }
    double pixelSize() const { return pixelSize_; }
    QFont::Weight weight() const { return weight_; }
    void setAlignment(Qt::Alignment alignment);
    // The change from the text shown before, whose numbers count: the old text rolls up and out as
    // this one rolls in from below, while the line is on screen.
    void rollFrom(QString previous);
    bool isRolling() const;
    const QString& previousText() const { return previous_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TextFont::Scaled textFont() const;
    void paintLine(QPainter& painter, const QRectF& area, const QString& text, double offset, double opacity) const;

    QString text_;
    double pixelSize_;
    QFont::Weight weight_;
    QColor colour_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    QString previous_;
    WidgetMotion* motion_;
};

} // namespace ruvo
