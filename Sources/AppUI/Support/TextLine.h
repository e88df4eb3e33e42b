#pragma once

#include "AppUI/Support/Look.h"

#include <QWidget>

#include <string>
#include <vector>

class QPainter;

namespace ruvo {

class ViewEnvironment;
class ContentTransition;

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

    // How a new text takes the old one's place: at once; cross-fading; or, for texts with numbers, with
    // each changed digit rolling upwards (the old one out above, the new one in from below), the rest
    // cross-fading only where the words change. The last two play on the environment's clock with the
    // default spring, unless it reduces motion.
    enum class Change { immediate, crossFade, numeric };
    void setChange(Change change, const ViewEnvironment& environment);
    // Whether a change of text is under way.
    bool isChanging() const;
    // The text on its way out while changing; empty otherwise.
    QString leavingText() const;

    // A stretch of a numeric change: the same text before and after stays put; otherwise `before`
    // leaves and `after` arrives in its place. Digits are matched from the right of each number; when
    // the words around the numbers differ, the whole text is one piece.
    struct Piece {
        QString before;
        QString after;
        bool operator==(const Piece&) const = default;
    };
    static std::vector<Piece> numericPieces(const QString& before, const QString& after);

    // What one frame draws: each text at its left edge, moved up (negative) or down from the line by
    // `shift`, at `opacity`; whether it stays, or leaves or arrives with a change.
    struct Drawn {
        enum class Motion { stays, leaves, arrives };
        QString text;
        double left = 0;
        double shift = 0;
        double opacity = 1;
        Motion motion = Motion::stays;
        bool operator==(const Drawn&) const = default;
    };
    std::vector<Drawn> drawing() const;

    QString text() const { return text_; }
    // With `animated` false the text changes at once whatever the change style.
    void setText(const QString& text, bool animated = true);
    void setText(const std::string& text) { setText(QString::fromStdString(text)); }
    void setStyle(Look::TextStyle style);
    void setTone(Tone tone);
    void setAlignment(Qt::Alignment alignment);
    void setElideMode(Qt::TextElideMode mode);
    // Digits of one width, as tabular figures have, so that a changing number does not shift the line.
    void setTabularDigits(bool tabular);

    QFont textFont() const;
    QColor textColour() const;
    // The text as drawn at the current width.
    QString shownText() const;
    // Where the text stands: the y of its baseline.
    double baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double alignedLeft(double width) const;
    double advance(const QString& text) const;
    QString elided(const QString& text) const;
    std::vector<Drawn> numericDrawing(double progress) const;

    QString text_;
    QString leaving_;
    Change change_ = Change::immediate;
    ContentTransition* transition_ = nullptr;
    Look::TextStyle style_;
    Tone tone_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    bool tabular_ = false;
};

} // namespace ruvo
