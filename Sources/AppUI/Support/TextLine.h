#pragma once

#include "AppUI/Support/Look.h"

#include <QWidget>

#include <string>

namespace ruvo {

// One line of plain text in one of the shared text styles and colours, cut with an ellipsis when
// it does not fit. Text is drawn as it stands: never rich text, "&" never a mnemonic.
class TextLine : public QWidget {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary, quaternary, accent };
    // The colour of a tone in a palette: the shared text colours, the faint quaternary, the accent.
    static QColor colour(Tone tone, const QPalette& palette);

    explicit TextLine(Look::TextStyle style = Look::TextStyle::detail, Tone tone = Tone::secondary,
                      QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setText(const std::string& text) { setText(QString::fromStdString(text)); }
    void setStyle(Look::TextStyle style);
    void setTone(Tone tone);
    void setAlignment(Qt::Alignment alignment);
    void setElideMode(Qt::TextElideMode mode);

    QFont textFont() const;
    QColor textColour() const;
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    Look::TextStyle style_;
    Tone tone_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

} // namespace ruvo
