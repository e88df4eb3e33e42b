#pragma once

#include "AppUI/Support/ViewTextLine.h"

#include <QWidget>

namespace ruvo {

// Plain text in one font and one of the shared text colours, on one or more lines (broken only where
// the text has a line break), each line aligned on its own. Never rich text; "&" is just "&".
class PlainLabel : public QWidget {
    Q_OBJECT
public:
    using Tone = ViewTextLine::Tone;

    PlainLabel(double pixelSize, QFont::Weight weight, Tone tone, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setTone(Tone tone);
    void setLineAlignment(Qt::Alignment alignment);

    QFont textFont() const;
    QColor textColour() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    double pixelSize_;
    QFont::Weight weight_;
    Tone tone_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

} // namespace ruvo
