#pragma once

#include "Drawing/TextFont.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace ruvo {

class ChangeClock;

// One line of plain text at a pixel size (a fraction kept) and weight of the widget's font, in one of the
// shared text colours or a colour of its own, cut with an ellipsis when it does not fit. Text is drawn as it
// stands: never rich text, "&" never a mnemonic. Both programs' text lines are this one.
class TextLine : public QWidget {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary, quaternary, accent };
    // The colour of a tone in a palette: the shared text colours, the faint quaternary, the accent.
    static QColor colour(Tone tone, const QPalette& palette);

    TextLine(double pixelSize, QFont::Weight weight, Tone tone, QWidget* parent = nullptr);

    // How a new text takes the old one's place: at once; cross-fading; for texts with numbers, with each
    // changed digit rolling upwards (the old one out above, the new one in from below), the rest cross-fading
    // only where the words change; or with the whole line rolling upwards by its height, cut at its edges.
    // All but the first play on `clock` (none for the first), a child object of the line: it goes with the line
    // or the next change.
    enum class Change { immediate, crossFade, numeric, roll };
    void setChange(Change change, ChangeClock* clock);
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
    // The change from a text shown before this one, as the line's change style plays it.
    void changeFrom(const QString& previous);
    void setFontSize(double pixelSize, QFont::Weight weight);
    double pixelSize() const { return pixelSize_; }
    QFont::Weight weight() const { return weight_; }
    void setTone(Tone tone);
    // Drawn in this colour, whatever the tone and the palette.
    void setColour(QColor colour);
    void setAlignment(Qt::Alignment alignment);
    void setElideMode(Qt::TextElideMode mode);
    // Digits of one width, as tabular figures have, so that a changing number does not shift the line.
    void setTabularDigits(bool tabular);
    // How narrow the line may grow: to an ellipsis (a text narrower than one keeps its own width), or to
    // nothing.
    enum class Shrink { toEllipsis, toNothing };
    void setShrink(Shrink shrink);

    // The font at the nearest whole pixel size, and the scale that brings it to the size asked for.
    QFont textFont() const;
    TextFont::Scaled scaledFont() const;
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
    // Tells assistive technologies the words shown: by default as the accessible name.
    virtual void describe(const QString& text);

private:
    double alignedLeft(double width) const;
    double advance(const QString& text) const;
    QString elided(const QString& text) const;
    std::vector<Drawn> numericDrawing(double progress) const;

    QString text_;
    QString leaving_;
    Change change_ = Change::immediate;
    ChangeClock* clock_ = nullptr;
    double pixelSize_;
    QFont::Weight weight_;
    Tone tone_;
    std::optional<QColor> colour_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    bool tabular_ = false;
    Shrink shrink_ = Shrink::toEllipsis;
    // The widths last measured: a paint asks for the same few texts again, and shaping them is the most of it.
    struct Measured {
        QString text;
        QFont font;
        double scale = 0;
        bool tabular = false;
        double advance = 0;
    };
    mutable std::array<std::optional<Measured>, 4> measured_;
    mutable std::size_t nextMeasured_ = 0;
};

} // namespace ruvo
