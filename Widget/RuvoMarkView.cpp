/*
 * Paints the logo mark in one fixed colour, centred in the largest square the widget holds, with
 * the running flag passed to MarkPainter. Its accessible name reflects whether something runs.
 */
#include "Widget/RuvoMarkView.h"

#include "Drawing/MarkPainter.h"

#include <QPainter>

namespace ruvo {

RuvoMarkView::RuvoMarkView(bool running, QColor colour, Language language, QWidget* parent)
    : QWidget(parent), running_(running), colour_(colour) {
    // Mouse events pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(accessibleText(running, language));
}

QString RuvoMarkView::accessibleText(bool running, Language language) {
    return running ? QString::fromStdString(Localization::text("Ruvo, com itens rodando", language))
                   : QStringLiteral("Ruvo");
}

void RuvoMarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_);
    // For example, a 40×30 widget gives a 30×30 square at (5, 0).
    double side = std::min(width(), height());
    QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    MarkPainter::draw(painter, square, running_);
}

} // namespace ruvo
