/*
 * Shows a one-line suggestion: a pin symbol, a sentence with the suggested item's name in
 * semibold, and two buttons that call the model's acceptSuggestion and dismissSuggestion.
 * SentenceLine paints whatever shownSentence returns for its current width, so the sentence is
 * rebuilt at each paint and, when too wide, shortened around an ellipsis. sentence searches by
 * halving for the most grapheme clusters that fit and moves the semibold range to follow the cut.
 * The accessible text, set by applySentenceWords, keeps the full sentence.
 */
#include "AppUI/Views/SuggestionBar.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/SymbolLabel.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/UiText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvo {
namespace {

constexpr double barFontSize = 11.5;

// The sentence on one line of `layout`, its name semibold: as it is drawn and as it is measured.
QTextLine layOut(QTextLayout& layout, const SuggestionBar::Sentence& sentence, const QFont& regular,
                 const QFont& semibold) {
    layout.setText(sentence.text);
    layout.setFont(regular);
    QTextCharFormat bold;
    bold.setFont(semibold);
    // One format range makes the name semibold; a zero length leaves the whole sentence regular.
    layout.setFormats({QTextLayout::FormatRange{sentence.nameStart, sentence.nameLength, bold}});
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // With no wrapping, this one line holds the whole text, so its natural width is the sentence's
    // width.
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

// The sentence in three runs, the middle one semibold, on one line.
class SentenceLine : public QWidget {
public:
    explicit SentenceLine(SuggestionBar& bar) : bar_(bar) {
        // Empty until the bar's applySentenceWords gives it the full sentence.
        AccessibleText::setStaticText(this, QString());
        setObjectName("sentence");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QFont regular() const { return Look::font(*this, barFontSize); }
    QFont semibold() const { return Look::font(*this, barFontSize, QFont::DemiBold); }

    // One regular line high; the width is nominal, since the widget expands across the bar.
    QSize sizeHint() const override { return QSize(40, int(std::ceil(QFontMetricsF(regular()).height()))); }
    QSize minimumSizeHint() const override { return QSize(20, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QTextLayout layout;
        QTextLine line = layOut(layout, bar_.shownSentence(), regular(), semibold());
        QPainter painter(this);
        painter.setPen(Look::secondary(palette()));
        // Centred vertically in the widget's height.
        layout.draw(&painter, QPointF(0, (height() - line.height()) / 2));
    }

private:
    SuggestionBar& bar_;
};

} // namespace

SuggestionBar::SuggestionBar(HistoryEntry suggestion, ViewContext& context, QWidget* parent)
    : QWidget(parent), suggestion_(std::move(suggestion)), model_(context.model()) {
    setObjectName("suggestionBar");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const Language language = model_.language();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 7, 10, 7);
    line->setSpacing(6);
    line->addWidget(new SymbolLabel("pin", barFontSize, ViewTextLine::Tone::secondary), 0, Qt::AlignVCenter);
    sentence_ = new SentenceLine(*this);
    // Called after the sentence widget exists, because it writes that widget's accessible text.
    applySentenceWords();
    line->addWidget(sentence_, 1, Qt::AlignVCenter);
    Look::addFlexibleSpace(*line, 4);
    auto* pin = new PlainButton(uiText("Fixar", language), Look::font(*this, barFontSize, QFont::Medium),
                                PlainButton::Tone::accent);
    pin->setObjectName("acceptSuggestion");
    connect(pin, &QAbstractButton::clicked, this, &SuggestionBar::accept);
    line->addWidget(pin, 0, Qt::AlignVCenter);
    auto* close = new PlainButton(QString(), Look::font(*this, barFontSize), PlainButton::Tone::tertiary);
    close->setObjectName("dismissSuggestion");
    close->setSymbol("xmark", 8, Symbols::Weight::bold);
    close->setAccessibleName(uiText("Dispensar", language));
    connect(close, &QAbstractButton::clicked, this, &SuggestionBar::dismiss);
    line->addWidget(close, 0, Qt::AlignVCenter);
}

void SuggestionBar::setSuggestion(HistoryEntry suggestion) {
    // An equal suggestion changes nothing and needs no repaint.
    if (suggestion == suggestion_) return;
    suggestion_ = std::move(suggestion);
    applySentenceWords();
    // The shown sentence is worked out at paint time, so a repaint is enough to show the new name.
    sentence_->update();
}

void SuggestionBar::applySentenceWords() {
    const Language language = model_.language();
    AccessibleText::setStaticText(sentence_, uiText("Você roda ", language) +
                                                 QString::fromStdString(suggestion_.item.displayName()) +
                                                 uiText(" com frequência", language));
}

double SuggestionBar::width(const Sentence& sentence, const QFont& regular, const QFont& semibold) {
    QTextLayout layout;
    QTextLine line = layOut(layout, sentence, regular, semibold);
    // A layout that made no valid line counts as zero width.
    return line.isValid() ? line.naturalTextWidth() : 0;
}

SuggestionBar::Sentence SuggestionBar::sentence(const QString& before, const QString& name, const QString& after,
                                                const QFont& regular, const QFont& semibold, double width) {
    const QString full = before + name + after;
    const int size = int(full.size());
    const int nameStart = int(before.size());
    const int nameEnd = nameStart + int(name.size());
    Sentence whole{full, nameStart, int(name.size())};
    // If the whole sentence fits, nothing is cut.
    if (SuggestionBar::width(whole, regular, semibold) <= width) return whole;

    // Cut only between characters as the reader sees them.
    std::vector<int> bounds; // offsets of the character boundaries, 0 and the size included
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, full);
    // toNextBoundary returns -1 after the end, which stops the loop: "abc" gives bounds 0, 1, 2, 3
    // and three characters.
    for (qsizetype at = 0; at >= 0; at = finder.toNextBoundary()) bounds.push_back(int(at));
    const int characters = int(bounds.size()) - 1;
    // The sentence keeping `kept` characters around the ellipsis, the front holding the odd one; the
    // semibold run covers what is left of the name, and the ellipsis where it stands for part of it.
    auto shortened = [&](int kept) {
        int front = bounds[std::size_t((kept + 1) / 2)];
        int back = bounds[std::size_t(characters - kept / 2)];
        // With a 4-character lead-in, a 3-character name at 4 to 7, 5 characters after and kept 6,
        // front is 3 and back is 9. The name starts after front, so the bold range starts at the
        // ellipsis (3) and ends just past it (4).
        int start = nameStart < front ? nameStart : nameStart < back ? front : front + 1 + (nameStart - back);
        int end = nameEnd <= front ? nameEnd : nameEnd <= back ? front + 1 : front + 1 + (nameEnd - back);
        // The result is front characters, the ellipsis, then the size − back characters from the
        // end.
        return Sentence{full.left(front) + QChar(0x2026) + full.right(size - back), start, std::max(0, end - start)};
    };
    // The most characters that fit: the width grows with every character kept.
    int low = 0, high = characters - 1;
    while (low < high) {
        // Rounding up means low = middle always moves the search forward, so the loop ends.
        int middle = (low + high + 1) / 2;
        if (SuggestionBar::width(shortened(middle), regular, semibold) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return shortened(low);
}

SuggestionBar::Sentence SuggestionBar::shownSentence() const {
    const Language language = model_.language();
    // sentence_ is always built as a SentenceLine in the constructor, so the cast holds.
    auto* line = static_cast<SentenceLine*>(sentence_);
    return sentence(uiText("Você roda ", language), QString::fromStdString(suggestion_.item.displayName()),
                    uiText(" com frequência", language), line->regular(), line->semibold(), sentence_->width());
}

void SuggestionBar::accept() { model_.acceptSuggestion(); }

void SuggestionBar::dismiss() { model_.dismissSuggestion(); }

void SuggestionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background is a rounded rectangle of the primary colour at 5% opacity.
    painter.fillPath(Look::continuousRoundedRect(rect(), Look::rowCornerRadius),
                     Look::withOpacity(Look::primary(palette()), 0.05));
}

} // namespace ruvo
