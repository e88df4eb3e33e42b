/*
 * Builds a still picture of an item row to use as a drag image. The constructor lays out a rounded
 * Card holding the glyph, title, detail text and an on/off switch, places it inside a margin and
 * gives it a drop shadow. image() then sizes the widget and renders it into a transparent pixmap.
 * The glyph is made from this widget's own environment, where motion is paused, so it is captured
 * in the phase it was given.
 */
#include "AppUI/Views/DragPreview.h"

#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/MiniSwitch.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// The card itself: window background in the row's rounded rectangle, with a faint outline.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QRectF area = rect();
        painter.fillPath(Look::continuousRoundedRect(area, Look::rowCornerRadius), palette().color(QPalette::Window));
        painter.setPen(QPen(Look::withOpacity(Look::primary(palette()), 0.1), 1));
        // The outline is inset by half a pixel so the 1-pixel pen falls on pixel centres, and its
        // radius shrinks by the same half pixel so it stays concentric with the fill.
        painter.drawPath(Look::continuousRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), Look::rowCornerRadius - 0.5));
    }
};

} // namespace

DragPreview::DragPreview(const AppModel::Row& row, GlyphPhase glyphPhase, const QString& detail,
                         const ViewEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(&environment) {
    setObjectName("dragPreview");
    // Paused before the glyph below is created from this environment, so the glyph never starts
    // moving.
    environment_.setGlyphMotionPaused(true);
    auto* outer = new QVBoxLayout(this);
    // The margins keep room inside the widget for the card's shadow, which is drawn outside the
    // card's own rect.
    outer->setContentsMargins(8, 8, 8, 8);

    auto* card = new Card;
    card->setFixedWidth(cardWidth);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    card->setGraphicsEffect(shadow);
    outer->addWidget(card);

    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(10);
    auto* glyphFrame = new QWidget;
    glyphFrame->setFixedSize(20, 20);
    auto* glyph = new ProcessGlyph(row.item.signature.category, glyphPhase, 15, environment_, glyphFrame);
    // Centres the glyph in its 20-pixel frame; a 15-pixel glyph lands at offset 2, because integer
    // division drops the half pixel.
    glyph->move((20 - glyph->width()) / 2, (20 - glyph->height()) / 2);
    line->addWidget(glyphFrame, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    bool stopped = row.phase.kind() == AppModel::Phase::Kind::stopped;
    auto* title =
        new ViewTextLine(Look::TextStyle::title, stopped ? ViewTextLine::Tone::secondary : ViewTextLine::Tone::primary);
    title->setObjectName("title");
    title->setElideMode(Qt::ElideMiddle);
    title->setText(row.title);
    auto* detailLine = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
    detailLine->setObjectName("detail");
    detailLine->setText(detail);
    texts->addWidget(title);
    texts->addWidget(detailLine);
    line->addLayout(texts, 1);
    Look::addFlexibleSpace(*line, 8);

    auto* indicator = new MiniSwitch(environment.timeline());
    indicator->setOn(row.isRunning());
    indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(indicator, 0, Qt::AlignVCenter);
}

QPixmap DragPreview::image(double pixelRatio) {
    adjustSize();
    // adjustSize lays out a widget that may never have been shown. The 300-wide card plus 8+8
    // margins makes it 316 wide, so at ratio 2 the pixmap is 632 pixels wide while painting still
    // uses logical units.
    QPixmap pixmap(size() * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    // The window background is not drawn, so the transparent fill stays clear around the rounded
    // corners and in the shadow margin.
    render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

} // namespace ruvo
