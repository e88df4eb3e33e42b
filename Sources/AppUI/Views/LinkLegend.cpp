/*
 * Draws a one-line legend: a short solid bar in the Claude tint with the "iniciou" label, then a
 * dotted sample drawn with the project-link pen and the "no projeto" label. sizeHint adds up the
 * same widths that paintEvent advances by, so the fixed-size widget fits its content exactly.
 * isNeeded decides from a link list whether the legend is shown at all.
 */
#include "AppUI/Views/LinkLegend.h"
#include "DesktopKit/UiText.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Views/ClaudeLook.h"
#include "AppUI/Views/LinkConnectors.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {
namespace {

constexpr double sampleWidth = 14;
constexpr double itemSpacing = 10;
constexpr double sampleSpacing = 4;

} // namespace

// The accessible text names both labels once; the widget ignores the mouse so clicks reach
// whatever lies beneath it.
LinkLegend::LinkLegend(Language language, QWidget* parent) : QWidget(parent), language_(language) {
    AccessibleText::setStaticText(this, uiText("iniciou", language_) + QStringLiteral(" \u00b7 ") +
                                            uiText("no projeto", language_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// More than two links always need the legend; otherwise it is needed only when both kinds appear.
// Two created links give false, one of each gives true, and an empty list gives false.
bool LinkLegend::isNeeded(const std::vector<AppModel::Link>& links) {
    if (links.size() > 2) return true;
    bool created = false, sameProject = false;
    // Any kind other than created counts as sameProject here.
    for (const auto& link : links) (link.kind == AppModel::LinkKind::created ? created : sameProject) = true;
    return created && sameProject;
}

QFont LinkLegend::textFont() const { return Look::font(*this, textSize); }

QSize LinkLegend::sizeHint() const {
    QFontMetricsF metrics(textFont());
    // Two samples with their gaps plus the gap between items: 2 × (14 + 4) + 10 = 46, plus both
    // label widths. This must match the advances in paintEvent.
    double width = 2 * (sampleWidth + sampleSpacing) + itemSpacing +
                   metrics.horizontalAdvance(uiText("iniciou", language_)) +
                   metrics.horizontalAdvance(uiText("no projeto", language_));
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height())));
}

void LinkLegend::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = textFont();
    QFontMetricsF metrics(font);
    painter.setFont(font);
    QColor tint = ClaudeLook::tint(palette(), language_);
    double middle = height() / 2.0;
    double x = 0;
    // Each label is drawn from the running x and moves x past its measured width, so the items
    // follow one another left to right.
    auto label = [&](const char* key) {
        QString text = uiText(key, language_);
        double width = metrics.horizontalAdvance(text);
        painter.setPen(Look::secondary(palette()));
        painter.drawText(QRectF(x, 0, width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
        x += width;
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // The solid sample is a 1.6-high bar centred on the middle line; a radius of 0.8 rounds its
    // ends completely.
    painter.drawRoundedRect(QRectF(x, middle - 0.8, sampleWidth, 1.6), 0.8, 0.8);
    x += sampleWidth + sampleSpacing;
    label("iniciou");
    x += itemSpacing;
    // The dotted line of a project link, at full opacity.
    QPen dots = LinkConnectors::pen(AppModel::LinkKind::sameProject, tint);
    // setColor replaces whatever colour the connector pen carries and keeps the pen's other
    // settings.
    dots.setColor(tint);
    painter.setPen(dots);
    painter.drawLine(QPointF(x, middle), QPointF(x + sampleWidth, middle));
    x += sampleWidth + sampleSpacing;
    label("no projeto");
}

} // namespace ruvo
