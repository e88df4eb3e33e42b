/*
 * Draws one line of text whose content can change with a transition. setText keeps the old text in
 * leaving_ and starts the ContentTransition; drawing turns the transition's progress into texts
 * with positions, shifts and opacities for paintEvent. For numeric changes, numericPieces splits
 * both texts so only changed digits roll vertically while the rest stays put. All measuring goes
 * through advance, which honours tabular digits, so size hints, alignment and painting agree.
 */
#include "AppUI/Support/TextLine.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/ContentTransition.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace ruvo {

TextLine::TextLine(Look::TextStyle style, Tone tone, QWidget* parent) : QWidget(parent), style_(style), tone_(tone) {
    // The widget is registered for accessibility with empty text from the start; setText keeps it
    // current.
    AccessibleText::setStaticText(this, QString());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text, bool animated) {
    // One line: breaks would otherwise widen nothing and cut the text at once.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The comparison comes after breaks are replaced, so setting the same text again leaves a
    // running transition alone.
    if (line == text_) return;
    leaving_ = text_;
    text_ = line;
    AccessibleText::setStaticText(this, text_);
    // No transition exists for an immediate change, so nothing leaves. When not animated, or when
    // the transition refuses to start, it is finished at once and the new text shows alone.
    if (!transition_) {
        leaving_.clear();
    } else if (!animated || !transition_->start()) {
        transition_->finish();
        leaving_.clear();
    }
    updateGeometry();
    update();
}

void TextLine::setChange(Change change, const ViewEnvironment& environment) {
    change_ = change;
    // Replacing the transition drops any change in progress: the old one is deleted, not finished.
    delete transition_;
    transition_ = nullptr;
    leaving_.clear();
    if (change != Change::immediate) transition_ = new ContentTransition(*this, environment, Look::defaultSpring());
    update();
}

bool TextLine::isChanging() const { return transition_ && transition_->isRunning(); }

// After the transition ends, the old text is no longer reported, although leaving_ still holds it.
QString TextLine::leavingText() const { return isChanging() ? leaving_ : QString(); }

std::vector<TextLine::Piece> TextLine::numericPieces(const QString& before, const QString& after) {
    // Both texts are split into runs of digits and non-digits. Digits get pieces of their own only
    // when both texts have the same sequence of run kinds and identical non-digit runs; otherwise
    // the whole text changes as one piece.
    if (before == after) return {{before, after}};
    std::vector<QString> old = Look::digitRuns(before), now = Look::digitRuns(after);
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
        // For example, 99 to 100 gives length 3, oldPad 1 and nowPad 0, so the columns pair ""
        // with "1", then "9" with "0" twice: three changed pieces.
        qsizetype oldPad = length - old[i].size(), nowPad = length - now[i].size();
        for (qsizetype column = 0; column < length; ++column) {
            QString was = column >= oldPad ? QString(old[i][column - oldPad]) : QString();
            QString is = column >= nowPad ? QString(now[i][column - nowPad]) : QString();
            add(was, is);
        }
    }
    return pieces;
}

void TextLine::setStyle(Look::TextStyle style) {
    style_ = style;
    updateGeometry();
    update();
}

void TextLine::setTone(Tone tone) {
    tone_ = tone;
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

QFont TextLine::textFont() const { return Look::font(font(), style_); }

QColor TextLine::colour(Tone tone, const QPalette& palette) {
    switch (tone) {
    case Tone::primary: return Look::primary(palette);
    case Tone::secondary: return Look::secondary(palette);
    case Tone::tertiary: return Look::tertiary(palette);
    // Quaternary has no palette role of its own here: it is primary at 16% opacity.
    case Tone::quaternary: return Look::withOpacity(Look::primary(palette), 0.16);
    case Tone::accent: return Look::accent(palette);
    }
    return Look::primary(palette);
}

QColor TextLine::textColour() const { return colour(tone_, palette()); }

double TextLine::advance(const QString& text) const {
    QFontMetricsF metrics(textFont());
    return tabular_ ? Look::tabularWidth(metrics, text) : metrics.horizontalAdvance(text);
}

QString TextLine::elided(const QString& text) const {
    double width = contentsRect().width();
    // The fit is checked with advance, so tabular digits measure as drawn; only overflowing text
    // goes to Qt's eliding.
    if (advance(text) <= width) return text;
    return QFontMetricsF(textFont()).elidedText(text, elideMode_, width);
}

QString TextLine::shownText() const { return elided(text_); }

double TextLine::baseline() const {
    QFontMetricsF metrics(textFont());
    QRectF area = contentsRect();
    // Top alignment puts the baseline an ascent below the top, and bottom alignment puts it a
    // descent above the bottom; otherwise the font's line height is centred.
    if (alignment_ & Qt::AlignTop) return area.top() + metrics.ascent();
    if (alignment_ & Qt::AlignBottom) return area.bottom() - metrics.descent();
    return area.top() + (area.height() - metrics.height()) / 2 + metrics.ascent();
}

QSize TextLine::sizeHint() const {
    QFontMetricsF metrics(textFont());
    QMargins margins = contentsMargins();
    // Preferred width is the whole unelided text rounded up, and height is one font line.
    return QSize(int(std::ceil(advance(text_))) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

QSize TextLine::minimumSizeHint() const {
    // Shrinks to an ellipsis, but a text narrower than one (a separator dot) keeps its own width.
    QFontMetricsF metrics(textFont());
    QMargins margins = contentsMargins();
    double width = std::min(metrics.horizontalAdvance(QStringLiteral("\u2026")), advance(text_));
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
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
        return {{shown, alignedLeft(advance(shown)), 0, 1}};
    }
    double progress = transition_->progress();
    if (change_ == Change::numeric) return numericDrawing(progress);
    QString leaving = elided(leaving_), shown = shownText();
    // Otherwise the old and new texts cross-fade, each at its own aligned position, without moving
    // vertically.
    return {{leaving, alignedLeft(advance(leaving)), 0, 1 - progress, Drawn::Motion::leaves},
            {shown, alignedLeft(advance(shown)), 0, progress, Drawn::Motion::arrives}};
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(textColour());
    QRectF area = contentsRect();
    // Horizontal placement is already in drawn.left, so only the vertical alignment is passed on,
    // with left forced.
    int flags = int(alignment_ & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine;
    for (const Drawn& drawn : drawing()) {
        if (drawn.text.isEmpty() || drawn.opacity <= 0) continue;
        painter.setOpacity(drawn.opacity);
        // The rectangle starts at drawn.left, is as wide as the text's advance plus one, and is
        // shifted vertically by drawn.shift.
        QRectF line(drawn.left, area.top() + drawn.shift, advance(drawn.text) + 1, area.height());
        if (tabular_)
            Look::drawTabular(painter, drawn.left, line, drawn.text);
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
    double travel = QFontMetricsF(textFont()).height() * 0.5;
    std::vector<Drawn> out;
    auto add = [&](const QString& text, double left, double shift, double opacity, Drawn::Motion motion) {
        if (!text.isEmpty() && opacity > 0) out.push_back({text, left, shift, opacity, motion});
    };
    // Old and new widths are summed piece by piece, so each text is aligned as a whole.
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
            // Unchanged pieces sit at once where the new text has them, at full opacity and with
            // no vertical shift.
            add(piece.after, newLeft, 0, 1, Drawn::Motion::stays);
        } else {
            // A leaving digit rises by up to travel and fades, while an arriving one starts travel
            // below and settles. For example, progress 0.25 with travel 8 puts the old digit 2 up
            // at 0.75 opacity and the new one 6 down at 0.25.
            add(piece.before, oldLeft, -progress * travel, 1 - progress, Drawn::Motion::leaves);
            add(piece.after, newLeft, (1 - progress) * travel, progress, Drawn::Motion::arrives);
        }
        oldLeft += advance(piece.before);
        newLeft += advance(piece.after);
    }
    return out;
}

void TextLine::changeEvent(QEvent* event) {
    // A new font changes every measurement, so the layout must ask for the size again.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace ruvo
