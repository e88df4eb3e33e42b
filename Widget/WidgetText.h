#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace ruvo {

// One line of text in the widget's font at a pixel size, weight and colour, cut with an ellipsis when
// it does not fit.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont textFont() const;

    QString text_;
    double pixelSize_;
    QFont::Weight weight_;
    QColor colour_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace ruvo
