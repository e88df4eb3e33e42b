#include "AppUI/Support/TextLine.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/ContentTransition.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ruvo {

TextLine::TextLine(Look::TextStyle style, Tone tone, QWidget* parent) : QWidget(parent), style_(style), tone_(tone) {
    AccessibleText::setStaticText(this, QString());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLine::setText(const QString& text, bool animated) {
    // One line: breaks would otherwise widen nothing and cut the text at once.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (line == text_) return;
    leaving_ = text_;
    text_ = line;
    AccessibleText::setStaticText(this, text_);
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
    delete transition_;
    transition_ = nullptr;
    leaving_.clear();
    if (change != Change::immediate) transition_ = new ContentTransition(*this, environment, Look::defaultSpring());
    update();
}

bool TextLine::isChanging() const { return transition_ && transition_->isRunning(); }

QString TextLine::leavingText() const { return isChanging() ? leaving_ : QString(); }

std::vector<TextLine::Piece> TextLine::numericPieces(const QString& before, const QString& after) {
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

QFont TextLine::textFont() const { return Look::font(font(), style_); }

QColor TextLine::colour(Tone tone, const QPalette& palette) {
    switch (tone) {
    case Tone::primary: return Look::primary(palette);
    case Tone::secondary: return Look::secondary(palette);
    case Tone::tertiary: return Look::tertiary(palette);
    case Tone::quaternary: return Look::withOpacity(Look::primary(palette), 0.16);
    case Tone::accent: return Look::accent(palette);
    }
    return Look::primary(palette);
}

QColor TextLine::textColour() const { return colour(tone_, palette()); }

QString TextLine::shownText() const {
    return QFontMetricsF(textFont()).elidedText(text_, elideMode_, contentsRect().width());
}

QSize TextLine::sizeHint() const {
    QFontMetricsF metrics(textFont());
    QMargins margins = contentsMargins();
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

QSize TextLine::minimumSizeHint() const {
    // Shrinks to an ellipsis, but a text narrower than one (a separator dot) keeps its own width.
    QFontMetricsF metrics(textFont());
    QMargins margins = contentsMargins();
    double width = std::min(metrics.horizontalAdvance(QStringLiteral("\u2026")), metrics.horizontalAdvance(text_));
    return QSize(int(std::ceil(width)) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

double TextLine::alignedLeft(double width) const {
    QRectF area = contentsRect();
    if (alignment_ & Qt::AlignHCenter) return area.left() + (area.width() - width) / 2;
    if (alignment_ & Qt::AlignRight) return area.right() + 1 - width;
    return area.left();
}

void TextLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(textColour());
    if (!isChanging()) {
        painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, shownText());
        return;
    }
    double progress = transition_->progress();
    if (change_ == Change::numeric) {
        paintNumeric(painter, progress);
        return;
    }
    QString leaving = QFontMetricsF(textFont()).elidedText(leaving_, elideMode_, contentsRect().width());
    painter.setOpacity(1 - progress);
    painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, leaving);
    painter.setOpacity(progress);
    painter.drawText(contentsRect(), int(alignment_) | Qt::TextSingleLine, shownText());
}

void TextLine::paintNumeric(QPainter& painter, double progress) {
    QFontMetricsF metrics(painter.font());
    QRectF area = contentsRect();
    QString leaving = metrics.elidedText(leaving_, elideMode_, area.width());
    std::vector<Piece> pieces = numericPieces(leaving, shownText());
    // How far a digit travels on its way in or out.
    double travel = metrics.height() * 0.5;
    int flags = int(alignment_ & Qt::AlignVertical_Mask) | Qt::AlignLeft | Qt::TextSingleLine;
    auto draw = [&](double x, double shift, double opacity, const QString& text) {
        if (text.isEmpty() || opacity <= 0) return;
        painter.setOpacity(opacity);
        painter.drawText(QRectF(x, area.top() + shift, metrics.horizontalAdvance(text) + 1, area.height()), flags,
                         text);
    };
    if (pieces.size() == 1) {
        // Other words: the whole text rolls, each in its own place.
        const Piece& piece = pieces.front();
        draw(alignedLeft(metrics.horizontalAdvance(piece.before)), -progress * travel, 1 - progress, piece.before);
        draw(alignedLeft(metrics.horizontalAdvance(piece.after)), (1 - progress) * travel, progress, piece.after);
        return;
    }
    double width = 0;
    for (const Piece& piece : pieces) width += metrics.horizontalAdvance(piece.after);
    double x = alignedLeft(width);
    for (const Piece& piece : pieces) {
        double advance = metrics.horizontalAdvance(piece.after);
        if (piece.before == piece.after) {
            draw(x, 0, 1, piece.after);
        } else {
            // The old digit leaves from the middle of the new one's place.
            double leavingLeft = x + (advance - metrics.horizontalAdvance(piece.before)) / 2;
            draw(leavingLeft, -progress * travel, 1 - progress, piece.before);
            draw(x, (1 - progress) * travel, progress, piece.after);
        }
        x += advance;
    }
}

void TextLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace ruvo
