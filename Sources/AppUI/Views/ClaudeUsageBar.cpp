/*
 * Keeps the plan usage and token totals handed in by setUsage, turns them into meters and token
 * texts in rebuild, and lays out and paints only those cached results. rebuild reads the clock
 * once, builds a meter for the five-hour and weekly windows when each is present, and formats the
 * token counts only when the week counted at least one. When nothing changed it stops early;
 * otherwise it refreshes the accessible text, the geometry and the paint. placement sets the
 * meters left to right from the padding and pins the token text to the right edge, and both
 * toolTipAt and paintEvent use it, so hits match what is drawn.
 */
#include "AppUI/Views/ClaudeUsageBar.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Views/ClaudeLook.h"
#include "Base/Format.h"
#include "DesktopKit/TabularDigits.h"
#include "DesktopKit/UiText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

constexpr double padding = 8;
constexpr double bottomPadding = 2;
constexpr double spacing = 8;
constexpr double minimumGap = 4; // the spacer's least length
constexpr double meterSpacing = 4;
// Percents are limited to this before rounding: far inside a 64-bit integer and exact in a double.
constexpr double largestPercent = 1e15;

// The bar's texts have monospaced digits, so figures do not shift as they change.
double figuresWidth(const QFontMetricsF& metrics, const std::string& text) {
    return TabularDigits::width(metrics, qtText(text));
}

} // namespace

ClaudeUsageBar::ClaudeUsageBar(Language language, Clock clock, Calendar calendar, QWidget* parent)
    : QWidget(parent), language_(language), clock_(std::move(clock)), calendar_(std::move(calendar)) {
    // No figures yet: the accessible text stays empty until setUsage runs rebuild; only the height
    // is fixed to the size hint.
    AccessibleText::setStaticText(this, QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool ClaudeUsageBar::isShown(const std::optional<ClaudePlanUsage>& plan, const ClaudeTokenLedger::Totals& tokens) {
    // The same week test rebuild uses for the token text, so a bar shown without a plan always has
    // a token figure.
    return plan.has_value() || tokens.week >= 1;
}

std::string ClaudeUsageBar::resetText(Date resetsAt, Date now, Language language, const DisplayLocale& locale,
                                      const Calendar& calendar) {
    // Judged on the given calendar against `now`, so a reset later the same day shows only its
    // time.
    if (Format::isToday(resetsAt, now, calendar))
        return Localization::format("Renova às %@", language, {Format::timeOfDay(resetsAt, locale, calendar)});
    return Localization::format("Renova %@", language, {Format::weekdayAndTime(resetsAt, locale, calendar)});
}

std::string ClaudeUsageBar::percentText(double percent) {
    // NaN and both infinities show as an em dash rather than a number.
    if (!std::isfinite(percent)) return "\u2014";
    // std::round rounds half away from zero: 42.5 gives "43%", 0.4 gives "0%", -3 is raised to 0
    // first.
    double rounded = std::round(std::clamp(percent, 0.0, largestPercent));
    return std::to_string(int64_t(rounded)) + "%";
}

double ClaudeUsageBar::fillWidth(double percent) {
    // Only a non-finite percent gives no fill; paintEvent skips the fill for it.
    if (!std::isfinite(percent)) return 0;
    double fraction = std::clamp(percent / 100, 0.0, 1.0);
    // 50 gives 0.5 × 28 = 14 points; 1 gives 0.28, raised to the 4-point stub, as does 0; 150
    // stops at the full 28.
    return std::max(fraction * trackWidth, 4.0);
}

ClaudeUsageBar::Meter ClaudeUsageBar::meter(std::string_view labelKey, const ClaudePlanUsage::Window& window, Date now,
                                            Language language, const DisplayLocale& locale, const Calendar& calendar) {
    Meter meter;
    meter.label = Localization::text(labelKey, language);
    meter.fillWidth = fillWidth(window.percent);
    // 79.9 keeps the tint and 80 turns orange; a non-finite percent never warns.
    meter.isWarning = std::isfinite(window.percent) && window.percent / 100 >= 0.8;
    meter.percentText = percentText(window.percent);
    // Without a reset time the tooltip stays empty, and toolTipAt's empty answer hides any tooltip
    // over this meter.
    if (window.resetsAt) meter.toolTip = resetText(*window.resetsAt, now, language, locale, calendar);
    return meter;
}

void ClaudeUsageBar::setUsage(std::optional<ClaudePlanUsage> plan, ClaudeTokenLedger::Totals tokens) {
    plan_ = std::move(plan);
    tokens_ = tokens;
    rebuild();
}

void ClaudeUsageBar::rebuild() {
    DisplayLocale locale = DisplayLocale::current(language_);
    Date now = clock_();
    std::vector<Meter> meters;
    // Five-hour first, weekly second: placement and paintEvent keep this order from left to right.
    if (plan_ && plan_->fiveHour) meters.push_back(meter("5 h", *plan_->fiveHour, now, language_, locale, calendar_));
    if (plan_ && plan_->week) meters.push_back(meter("semana", *plan_->week, now, language_, locale, calendar_));
    std::string tokenText, tokenToolTip;
    // The seven-day count decides: "today 0" shows when only earlier days counted tokens.
    if (tokens_.week >= 1) {
        std::string today = Format::compactNumber(tokens_.today, locale);
        tokenText = Localization::format("hoje %@", language_, {today});
        std::string week = Format::compactNumber(tokens_.week, locale);
        tokenToolTip = Localization::format("Tokens: hoje %@ · 7 dias %@", language_, {today, week});
    }
    // event() rebuilds on every tooltip request; equal results return here, so those calls neither
    // relayout nor repaint.
    if (meters == meters_ && tokenText == tokenText_ && tokenToolTip == tokenToolTip_) return;
    meters_ = std::move(meters);
    tokenText_ = std::move(tokenText);
    tokenToolTip_ = std::move(tokenToolTip);
    QStringList words;
    // Each meter reads as its label and percent, then the token text, all joined by middle dots.
    for (const auto& meter : meters_) words << qtText(meter.label + " " + meter.percentText);
    if (!tokenText_.empty()) words << qtText(tokenText_);
    AccessibleText::setStaticText(this, words.join(QStringLiteral(" \u00b7 ")));
    updateGeometry();
    update();
}

QFont ClaudeUsageBar::textFont() const { return Look::font(*this, textSize); }

double ClaudeUsageBar::meterWidth(const Meter& meter) const {
    QFontMetricsF metrics(textFont());
    // Label, spacing, the fixed 28-point track, spacing, percent: paintEvent advances x by the
    // same steps, so the drawing fills exactly this width.
    return figuresWidth(metrics, meter.label) + meterSpacing + trackWidth + meterSpacing +
           figuresWidth(metrics, meter.percentText);
}

ClaudeUsageBar::Placement ClaudeUsageBar::placement() const {
    QFontMetricsF metrics(textFont());
    double lineHeight = metrics.height();
    Placement placement;
    double x = padding;
    for (const auto& meter : meters_) {
        double width = meterWidth(meter);
        // Every line sits at the top with the font's height; sizeHint adds bottomPadding below it.
        placement.meters.emplace_back(x, 0, width, lineHeight);
        x += width + spacing;
    }
    if (!tokenText_.empty()) {
        double textWidth = figuresWidth(metrics, tokenText_);
        // Right-aligned to the widget's current width, so resizing moves only the token text and
        // the gap before it.
        placement.tokens = QRectF(width() - padding - textWidth, 0, textWidth, lineHeight);
    }
    return placement;
}

QSize ClaudeUsageBar::sizeHint() const {
    QFontMetricsF metrics(textFont());
    // One meter 60 points wide and no tokens: 2 × 8 + 4 + 60 + 8 = 88 points.
    double width = 2 * padding + minimumGap;
    for (const auto& meter : meters_) width += meterWidth(meter) + spacing;
    if (!tokenText_.empty()) width += spacing + figuresWidth(metrics, tokenText_);
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.height() + bottomPadding)));
}

// The bar never asks for less than its figures need.
QSize ClaudeUsageBar::minimumSizeHint() const { return sizeHint(); }

QString ClaudeUsageBar::toolTipAt(QPointF point) const {
    Placement places = placement();
    for (size_t i = 0; i < meters_.size(); ++i)
        if (places.meters[i].contains(point)) return qtText(meters_[i].toolTip);
    if (!tokenText_.empty() && places.tokens.contains(point)) return qtText(tokenToolTip_);
    return {};
}

bool ClaudeUsageBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // A reset time is "today" or a weekday by the moment the tooltip shows.
        rebuild();
        QString text = toolTipAt(help->pos());
        // Over a gap, or a meter with no reset time, any open tooltip is hidden.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), Look::plainToolTip(text), this);
        // Consumed either way, so QWidget's own tooltip handling never runs.
        return true;
    }
    return QWidget::event(event);
}

void ClaudeUsageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(textFont());
    QFontMetricsF metrics(textFont());
    const QPalette& colours = palette();
    QColor tint = ClaudeLook::tint(colours, language_);
    Placement places = placement();
    auto drawText = [&](double x, const QRectF& line, const std::string& text, const QColor& colour) {
        painter.setPen(colour);
        TabularDigits::draw(painter, x, line, qtText(text));
    };
    for (size_t i = 0; i < meters_.size(); ++i) {
        const Meter& meter = meters_[i];
        const QRectF& line = places.meters[i];
        double x = line.left();
        drawText(x, line, meter.label, Look::tertiary(colours));
        x += figuresWidth(metrics, meter.label) + meterSpacing;
        // Centred vertically on the text line, with fully rounded ends.
        QRectF track(x, line.center().y() - trackHeight / 2, trackWidth, trackHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Look::withOpacity(Look::primary(colours), 0.12));
        painter.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
        if (meter.fillWidth > 0) {
            painter.setBrush(meter.isWarning ? Look::orange(colours) : tint);
            // Drawn over the grey track from its left end with the same radius, so the stub keeps
            // the track's rounded shape.
            painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(meter.fillWidth, trackHeight)), trackHeight / 2,
                                    trackHeight / 2);
        }
        x += trackWidth + meterSpacing;
        drawText(x, line, meter.percentText, Look::secondary(colours));
    }
    if (!tokenText_.empty()) drawText(places.tokens.left(), places.tokens, tokenText_, Look::secondary(colours));
}

} // namespace ruvo
