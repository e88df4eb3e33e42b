/*
 * Draws a single line of text at a fractional pixel size, elides it to the widget's width and
 * animates changes of text. It paints a font at a whole pixel size and scales the painter to reach
 * the size asked for. setText and changeFrom keep the outgoing text in leaving_ and start the
 * clock. drawing turns the clock's progress into texts with a left edge, a vertical shift and an
 * opacity, and paintEvent paints them. Widths go through a four-slot cache, which a font change
 * empties; the line owns its clock, and setChange replaces it.
 */
#include "DesktopKit/TextLine.h"

#include "DesktopKit/ChangeClock.h"
#include "DesktopKit/TabularDigits.h"
#include "Drawing/LookColours.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace ruvo {

TextLine::TextLine(double pixelSize, QFont::Weight weight, Tone tone, QWidget* parent)
    : QWidget(parent), pixelSize_(pixelSize), weight_(weight), tone_(tone) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text, bool animated) {
    // One line: breaks would otherwise widen nothing and cut the text at once.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The same text starts no change and leaves a running one to go on.
    if (line == text_) return;
    // The old text is kept before text_ is replaced; it survives only when the clock actually
    // starts.
    leaving_ = text_;
    text_ = line;
    describe(text_);
    if (!clock_) {
        leaving_.clear();
    } else if (!animated || !clock_->start()) {
        clock_->finish();
        leaving_.clear();
    }
    updateGeometry();
    update();
}

// Unlike setText, this leaves text_ and the geometry alone and only replays a change from
// previous; with no clock there is nothing to play.
void TextLine::changeFrom(const QString& previous) {
    if (previous == text_ || !clock_) return;
    leaving_ = previous;
    if (!clock_->start()) leaving_.clear();
    update();
}

void TextLine::describe(const QString& text) {
    if (accessibleName() != text) setAccessibleName(text);
}

void TextLine::setChange(Change change, ChangeClock* clock) {
    change_ = change;
    // The clock given before is deleted here. leaving_ is cleared so that a change begun in the
    // old style is not drawn in the new one.
    delete clock_;
    clock_ = clock;
    leaving_.clear();
    update();
}

bool TextLine::isChanging() const { return clock_ && clock_->isRunning(); }

QString TextLine::leavingText() const { return isChanging() ? leaving_ : QString(); }

// For example, "3 of 9" to "10 of 9": the runs have the same shape, and the first numbers align on
// the right. Column 0 gives ("", "1") and column 1 gives ("3", "0"). Then " of " and "9" stay and
// join into the one piece " of 9".
std::vector<TextLine::Piece> TextLine::numericPieces(const QString& before, const QString& after) {
    if (before == after) return {{before, after}};
    std::vector<QString> old = TabularDigits::runs(before), now = TabularDigits::runs(after);
    // The texts match only if digit and word stretches alternate the same way and every word
    // stretch is identical. Digits may differ in value and in count.
    bool sameWords = old.size() == now.size();
    for (std::size_t i = 0; sameWords && i < old.size(); ++i) {
        bool oldDigits = old[i][0].isDigit(), nowDigits = now[i][0].isDigit();
        sameWords = oldDigits == nowDigits && (oldDigits || old[i] == now[i]);
    }
    if (!sameWords) return {{before, after}};
    std::vector<Piece> pieces;
    auto add = [&](const QString& was, const QString& is) {
        // Stretches that stay join up; each changed digit is a piece of its own.
        if (was == is && !pieces.empty() && pieces.back().before == pieces.back().after) {
            pieces.back().before += was;
            pieces.back().after += is;
        } else {
            pieces.push_back({was, is});
        }
    };
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (!old[i][0].isDigit()) {
            add(old[i], now[i]);
            continue;
        }
        // Numbers line up on their last digit, as counting does.
        qsizetype length = std::max(old[i].size(), now[i].size());
        // Missing leading digits become empty strings. A number that grows gains a piece arriving
        // from nothing, and one that shrinks has a piece leaving to nothing.
        qsizetype oldPad = length - old[i].size(), nowPad = length - now[i].size();
        for (qsizetype column = 0; column < length; ++column) {
            QString was = column >= oldPad ? QString(old[i][column - oldPad]) : QString();
            QString is = column >= nowPad ? QString(now[i][column - nowPad]) : QString();
            add(was, is);
        }
    }
    return pieces;
}

void TextLine::setFontSize(double pixelSize, QFont::Weight weight) {
    pixelSize_ = pixelSize;
    weight_ = weight;
    updateGeometry();
    update();
}

void TextLine::setTone(Tone tone) {
    tone_ = tone;
    update();
}

void TextLine::setColour(QColor colour) {
    colour_ = colour;
    update();
}

void TextLine::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void TextLine::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

void TextLine::setTabularDigits(bool tabular) {
    tabular_ = tabular;
    updateGeometry();
    update();
}

void TextLine::setShrink(Shrink shrink) {
    shrink_ = shrink;
    updateGeometry();
}

TextFont::Scaled TextLine::scaledFont() const { return TextFont::scaled(font(), pixelSize_, weight_); }

QFont TextLine::textFont() const { return scaledFont().font; }

QColor TextLine::colour(Tone tone, const QPalette& palette) {
    switch (tone) {
    case Tone::primary: return Look::primary(palette);
    case Tone::secondary: return Look::secondary(palette);
    case Tone::tertiary: return Look::tertiary(palette);
    // Quaternary is not a palette role: it is the primary colour at 0.16 opacity.
    case Tone::quaternary: return Look::withOpacity(Look::primary(palette), 0.16);
    case Tone::accent: return Look::accent(palette);
    }
    return Look::primary(palette);
}

QColor TextLine::textColour() const { return colour_.value_or(colour(tone_, palette())); }

// A cached width is used only when the text, font, scale and tabular setting all match, since any
// of them changes the width.
double TextLine::advance(const QString& text) const {
    TextFont::Scaled font = scaledFont();
    for (const auto& entry : measured_)
        if (entry && entry->tabular == tabular_ && entry->scale == font.scale && entry->text == text &&
            entry->font == font.font)
            return entry->advance;
    QFontMetricsF metrics(font.font);
    // The width is measured in the whole-pixel font, so multiplying by scale gives widget units.
    double advance = (tabular_ ? TabularDigits::width(metrics, text) : metrics.horizontalAdvance(text)) * font.scale;
    // Slots are reused round-robin: a fifth distinct measurement overwrites the oldest.
    measured_[nextMeasured_] = Measured{text, font.font, font.scale, tabular_, advance};
    nextMeasured_ = (nextMeasured_ + 1) % measured_.size();
    return advance;
}

QString TextLine::elided(const QString& text) const {
    double width = contentsRect().width();
    if (advance(text) <= width) return text;
    TextFont::Scaled font = scaledFont();
    // Elision works in the unscaled font, so the width is divided by scale: 100 wide at scale 1.25
    // elides to 80 in font units.
    return QFontMetricsF(font.font).elidedText(text, elideMode_, width / font.scale);
}

QString TextLine::shownText() const { return elided(text_); }

double TextLine::baseline() const {
    TextFont::Scaled font = scaledFont();
    QFontMetricsF metrics(font.font);
    QRectF area = contentsRect();
    // Top puts the baseline one scaled ascent below the top, and bottom puts it one descent above
    // the bottom. Otherwise the scaled line height is centred and the ascent is added.
    if (alignment_ & Qt::AlignTop) return area.top() + metrics.ascent() * font.scale;
    if (alignment_ & Qt::AlignBottom) return area.bottom() - metrics.descent() * font.scale;
    return area.top() + (area.height() - metrics.height() * font.scale) / 2 + metrics.ascent() * font.scale;
}

QSize TextLine::sizeHint() const {
    TextFont::Scaled font = scaledFont();
    QFontMetricsF metrics(font.font);
    QMargins margins = contentsMargins();
    // Widths and heights round up, so the widget never asks for less than the fractional text
    // needs.
    return QSize(int(std::ceil(advance(text_))) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height() * font.scale)) + margins.top() + margins.bottom());
}

QSize TextLine::minimumSizeHint() const {
    QSize size = sizeHint();
    // Shrinking to nothing asks for zero width but keeps the line's height.
    if (shrink_ == Shrink::toNothing) return {0, size.height()};
    // Shrinks to an ellipsis, but a text narrower than one (a separator dot) keeps its own width.
    TextFont::Scaled font = scaledFont();
    QMargins margins = contentsMargins();
    double width =
        std::min(QFontMetricsF(font.font).horizontalAdvance(QStringLiteral("\u2026")) * font.scale, advance(text_));
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(), size.height());
}

double TextLine::alignedLeft(double width) const {
    QRectF area = contentsRect();
    if (alignment_ & Qt::AlignHCenter) return area.left() + (area.width() - width) / 2;
    if (alignment_ & Qt::AlignRight) return area.left() + area.width() - width;
    return area.left();
}

std::vector<TextLine::Drawn> TextLine::drawing() const {
    if (!isChanging()) {
        QString shown = shownText();
        // At rest, the elided text is drawn once, fully opaque and unshifted.
        return {{shown, alignedLeft(advance(shown)), 0, 1}};
    }
    double progress = clock_->progress();
    if (change_ == Change::numeric) return numericDrawing(progress);
    // A roll moves each text by the whole line: out above, in from below.
    double travel = change_ == Change::roll ? contentsRect().height() : 0;
    // Both texts are elided. The leaving one moves from 0 up to -travel as it fades; the new one
    // rises from +travel to 0 as it appears. A cross-fade has zero travel, so only the opacities
    // change.
    QString leaving = elided(leaving_), shown = shownText();
    return {{leaving, alignedLeft(advance(leaving)), -progress * travel, 1 - progress, Drawn::Motion::leaves},
            {shown, alignedLeft(advance(shown)), (1 - progress) * travel, progress, Drawn::Motion::arrives}};
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TextFont::Scaled font = scaledFont();
    painter.setPen(textColour());
    if (change_ == Change::roll && isChanging()) painter.setClipRect(rect());
    // The font has a whole pixel size; the painter brings it to the size asked for.
    const double scale = font.scale;
    if (scale != 1) painter.scale(scale, scale);
    painter.setFont(font.font);
    QRectF area = contentsRect();
    // The horizontal place comes from each Drawn's left, so only the vertical alignment is passed
    // to drawText.
    int flags = int(alignment_ & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine;
    for (const Drawn& drawn : drawing()) {
        // Empty or fully faded texts are skipped.
        if (drawn.text.isEmpty() || drawn.opacity <= 0) continue;
        painter.setOpacity(drawn.opacity);
        // Every coordinate is divided by scale because the painter is scaled; the box is one unit
        // wider than the text's unscaled advance.
        QRectF line(drawn.left / scale, (area.top() + drawn.shift) / scale, advance(drawn.text) / scale + 1,
                    area.height() / scale);
        if (tabular_)
            TabularDigits::draw(painter, line.left(), line, drawn.text);
        else
            painter.drawText(line, flags, drawn.text);
    }
}

std::vector<TextLine::Drawn> TextLine::numericDrawing(double progress) const {
    // While the new text fits, both texts are taken whole: a cut one would read as other words, and the
    // whole line would roll. What the old one has beyond the line is not seen.
    bool fits = advance(text_) <= contentsRect().width();
    std::vector<Piece> pieces = numericPieces(fits ? leaving_ : elided(leaving_), shownText());
    // How far a digit travels on its way in or out.
    TextFont::Scaled font = scaledFont();
    // A changed digit travels half the scaled line height on its way in or out.
    double travel = QFontMetricsF(font.font).height() * font.scale * 0.5;
    std::vector<Drawn> out;
    auto add = [&](const QString& text, double left, double shift, double opacity, Drawn::Motion motion) {
        if (!text.isEmpty() && opacity > 0) out.push_back({text, left, shift, opacity, motion});
    };
    // The total old and new widths place each text by the line's alignment.
    double before = 0, after = 0;
    for (const Piece& piece : pieces) {
        before += advance(piece.before);
        after += advance(piece.after);
    }
    // Each piece leaves from where it stood in the old text and arrives where it stands in the new one;
    // what stays is where the new text has it.
    double oldLeft = alignedLeft(before), newLeft = alignedLeft(after);
    for (const Piece& piece : pieces) {
        if (piece.before == piece.after) {
            add(piece.after, newLeft, 0, 1, Drawn::Motion::stays);
        } else {
            add(piece.before, oldLeft, -progress * travel, 1 - progress, Drawn::Motion::leaves);
            add(piece.after, newLeft, (1 - progress) * travel, progress, Drawn::Motion::arrives);
        }
        // Both cursors move by each piece's width, staying pieces included, so every part keeps
        // its position within its own text; empty pieces add nothing.
        oldLeft += advance(piece.before);
        newLeft += advance(piece.after);
    }
    return out;
}

void TextLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // The cached widths were measured in the previous font, so they are dropped.
        measured_ = {};
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace ruvo
