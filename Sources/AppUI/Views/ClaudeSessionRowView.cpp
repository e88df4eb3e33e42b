/*
 * Draws one Claude session as a row: a header with the session glyph, a title, a status line and a
 * link legend that unfolds under it, and below that a details panel that holds a
 * ClaudeSessionDetails while the row is expanded. apply recomputes everything shown from the
 * session, the model, the link focus and the clock. It runs on model and focus signals, on
 * setSession, on show, and when the elapsed time shown next changes. followActivity keeps at most
 * one pending wait for that change, and the wait is cancelled when replaced, when the row hides
 * and when it is destroyed. Hover moves the shared link focus; a left click on the header toggles
 * the model's expanded id.
 */
#include "AppUI/Views/ClaudeSessionRowView.h"

#include "AppModel/ModelClock.h"
#include "AppUI/Glyph/GlyphLayerView.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/RowBackground.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeLook.h"
#include "AppUI/Views/ClaudeSessionDetails.h"
#include "AppUI/Views/LinkAnchorKey.h"
#include "AppUI/Views/LinkLegend.h"
#include "AppUI/Views/Transition.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "DesktopKit/UiText.h"
#include "Drawing/Symbols.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// project · state [· link-symbol count], one line at 11 points; the project gives way first.
class StatusLineView : public QWidget {
public:
    explicit StatusLineView(QWidget* parent) : QWidget(parent) {
        AccessibleText::setStaticText(this, QString());
        setObjectName("statusLine");
        // An Ignored width lets the header layout shrink the line below its text; paintEvent then
        // elides the project first.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setLine(const ClaudeSessionContent::StatusLine& line) {
        line_ = line;
        QString words = qtText(line_.project) + QStringLiteral(" \u00b7 ") + qtText(line_.stateText);
        if (!line_.countText.empty()) words += QStringLiteral(" \u00b7 ") + qtText(line_.countText);
        AccessibleText::setStaticText(this, words);
        setAccessibleDescription(qtText(line_.countToolTip));
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        QFontMetricsF metrics(textFont());
        return QSize(int(std::ceil(naturalWidth())), int(std::ceil(metrics.height())));
    }
    // A zero minimum width pairs with the Ignored policy, so a narrow row never forces the header
    // wider.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // The tooltip belongs to the link count only. Over the project or the state, any tip
            // showing is hidden, and the event is always consumed.
            if (!line_.countText.empty() && help->pos().x() >= countLeft())
                QToolTip::showText(help->globalPos(), Look::plainToolTip(qtText(line_.countToolTip)), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = textFont();
        QFontMetricsF metrics(font);
        painter.setFont(font);
        const QPalette& colours = palette();
        QColor secondary = Look::secondary(colours);
        QColor tertiary = Look::tertiary(colours);
        QString dot = QStringLiteral("\u00b7");
        double dotWidth = metrics.horizontalAdvance(dot);
        double tail = countWidth();
        double available = width() - tail;
        // The state keeps its room; the project gets what is left, at least an ellipsis.
        QString state = qtText(line_.stateText);
        double stateWidth = metrics.horizontalAdvance(state);
        // Worked case with no count: width 200, state 50, dot 4 and spacing 4 leave 200 - 50 - 8 -
        // 4 = 138 for the project. When that would drop below an ellipsis, the state's own room
        // shrinks instead.
        double projectRoom =
            std::max(available - stateWidth - 2 * spacing - dotWidth, metrics.horizontalAdvance("\u2026"));
        QString project = metrics.elidedText(qtText(line_.project), Qt::ElideRight, projectRoom);
        double x = 0;
        auto draw = [&](const QString& text, const QColor& colour, double room) {
            QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(room, 0.0));
            painter.setPen(colour);
            double w = metrics.horizontalAdvance(shown);
            painter.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             shown);
            x += w + spacing;
        };
        draw(project, secondary, projectRoom);
        draw(dot, tertiary, dotWidth);
        draw(state, line_.stateIsWarning ? Look::orange(colours) : secondary, available - x);
        if (line_.countText.empty()) return;
        // If the project and state ran over, the count is pulled back to its reserved tail at the
        // right edge, so the link symbol and number stay visible.
        x = std::min(x, width() - tail);
        draw(dot, tertiary, dotWidth);
        double icon = Symbols::boxSide(iconSize);
        // The symbol is centred half an icon right of x; the 2 added after it matches the 2
        // counted in countWidth.
        Symbols::paint(painter, "link", QPointF(x + icon / 2, height() / 2.0), iconSize, secondary);
        x += icon + 2;
        draw(qtText(line_.countText), secondary, metrics.horizontalAdvance(qtText(line_.countText)));
    }

private:
    static constexpr double spacing = 4;
    static constexpr double iconSize = 9; // the small image scale of 11-point text

    QFont textFont() const { return Look::font(font(), Look::TextStyle::detail); }

    // Spacing, dot, spacing, icon, 2 and the count text: exactly the advances paintEvent makes
    // from the end of the state to the end of the line.
    double countWidth() const {
        if (line_.countText.empty()) return 0;
        QFontMetricsF metrics(textFont());
        return spacing + metrics.horizontalAdvance(QStringLiteral("\u00b7")) + spacing + Symbols::boxSide(iconSize) +
               2 + metrics.horizontalAdvance(qtText(line_.countText));
    }
    // Adding back the first spacing starts the tooltip region at the count's dot rather than at
    // the gap before it.
    double countLeft() const { return width() - countWidth() + spacing; }

    double naturalWidth() const {
        QFontMetricsF metrics(textFont());
        return metrics.horizontalAdvance(qtText(line_.project)) + spacing +
               metrics.horizontalAdvance(QStringLiteral("\u00b7")) + spacing +
               metrics.horizontalAdvance(qtText(line_.stateText)) + countWidth();
    }

    ClaudeSessionContent::StatusLine line_;
};

} // namespace

ClaudeSessionRowView::ClaudeSessionRowView(ClaudeSession session, ViewContext& context, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), context_(context) {
    setObjectName("claudeSessionRow");
    setAttribute(Qt::WA_Hover);
    Language language = context_.model().language();
    background_ = new RowBackground(this, context_.timeline());
    background_->setLinkTint(ClaudeLook::tint(palette(), language));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget(this);
    header_->setObjectName("header");
    // The filter turns clicks on the header, not on the details, into expansion toggles.
    header_->installEventFilter(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(8, 6, 8, 6);
    headerRow->setSpacing(10);
    auto* glyphFrame = new QWidget(header_);
    glyphFrame->setFixedSize(20, 20);
    glyphFrame->setProperty(GlyphLayerView::drawsNothing, true);
    // The phase follows the session state, and apply sets it again on every change. The glyph is
    // centred in the fixed 20 by 20 frame.
    glyph_ = new ProcessGlyph(claudeSessionCategory, ClaudeSessionContent::glyphPhase(session_.state), 15,
                              context_.environment(), glyphFrame);
    glyph_->move((20 - glyph_->width()) / 2, (20 - glyph_->height()) / 2);
    headerRow->addWidget(glyphFrame, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new ViewTextLine(Look::TextStyle::title, ViewTextLine::Tone::primary, header_);
    title_->setObjectName("title");
    texts->addWidget(title_);
    status_ = new StatusLineView(header_);
    texts->addWidget(status_);
    // Under the status line, 4 points down; it slides down from 4 points above as it fades in, and its height follows.
    legendPanel_ = new UnfoldingPanel(Look::unfoldOffset, context_.timeline(), header_);
    legendPanel_->setObjectName("legendPanel");
    legendPanel_->setSpring(LinkLegend::focusSpring());
    legend_ = new LinkLegend(language);
    legend_->setObjectName("legend");
    legendPanel_->setContent(legend_, QMargins(0, 4, 0, 0));
    texts->addWidget(legendPanel_);
    headerRow->addLayout(texts, 1);
    column->addWidget(header_);

    detailsPanel_ = new UnfoldingPanel(Look::unfoldOffset, context_.timeline(), this);
    detailsPanel_->setObjectName("detailsPanel");
    // Once the fold has finished, the details are dropped, so the next expansion builds a fresh
    // ClaudeSessionDetails from the current session.
    connect(detailsPanel_, &UnfoldingPanel::folded, this, [this] {
        detailsPanel_->setContent(nullptr);
        details_ = nullptr;
    });
    column->addWidget(detailsPanel_);

    // Each of these signals re-runs apply, so changes to expansion, sections and link focus reach
    // every row.
    connect(&context_.model(), &AppModel::expandedIDChanged, this, &ClaudeSessionRowView::apply);
    connect(&context_.model(), &AppModel::sectionsChanged, this, &ClaudeSessionRowView::apply);
    connect(&context_.linkFocus(), &LinkFocusState::focusChanged, this, &ClaudeSessionRowView::apply);
    apply();
}

ClaudeSessionRowView::~ClaudeSessionRowView() {
    // Cancelled so a pending wait stops at its check rather than reaching a row that is gone.
    if (activityWait_) activityWait_->cancel();
}

void ClaudeSessionRowView::setSession(ClaudeSession session) {
    // Compared before the move. Only a new last activity needs a new wait; otherwise the current
    // wait still targets the right change.
    bool activityMoved = session.lastActivity != session_.lastActivity;
    session_ = std::move(session);
    apply();
    if (activityMoved) followActivity();
}

double ClaudeSessionRowView::nextElapsedChange(Date since, Date now) {
    double elapsed = std::max(now.since(since), 0.0);
    // Minutes up to an hour, hours up to a day, then days; before the first minute it reads "now".
    double step = elapsed < 3600 ? 60 : elapsed < 86400 ? 3600 : 86400;
    // The seconds until elapsed reaches the next multiple of step. 125 s gives step 60 and 180 -
    // 125 = 55; 7200 s gives 10800 - 7200 = 3600. On an exact multiple the result is a whole step,
    // never zero, and a last activity in the future counts as 0 and gives 60.
    return (std::floor(elapsed / step) + 1) * step - elapsed;
}

void ClaudeSessionRowView::followActivity() {
    if (activityWait_) activityWait_->cancel();
    activityWait_.reset();
    // Hidden rows and sessions with no last activity keep no wait; hideEvent relies on this to
    // stop the ticking.
    if (!isVisible() || !session_.lastActivity) return;
    activityWait_ = std::make_shared<Cancellation>();
    // The task gets its own pointer, cancellation and clock, so it does not depend on the row
    // staying alive while it waits.
    applyLater(QPointer<ClaudeSessionRowView>(this), activityWait_, context_.model().clock(),
               nextElapsedChange(*session_.lastActivity, context_.now()));
}

QCoro::Task<> ClaudeSessionRowView::applyLater(QPointer<ClaudeSessionRowView> row,
                                               std::shared_ptr<Cancellation> cancellation,
                                               std::shared_ptr<ModelClock> clock, double seconds) {
    auto pause = clock->pause(seconds, cancellation);
    co_await pause;
    // While paused, the wait may have been replaced or the row destroyed; either case ends the
    // task without touching the row.
    if (cancellation->isCancelled() || !row) co_return;
    row->apply();
    // Chains the next wait, so the elapsed text keeps ticking while the row stays visible.
    row->followActivity();
}

bool ClaudeSessionRowView::isExpanded() const {
    return ClaudeSessionContent::isExpanded(context_.model().expandedID(), session_);
}

Look::RowFill ClaudeSessionRowView::rowFill() const {
    return ClaudeSessionContent::rowFill(isLinkLit_, isExpanded(), isHovering_);
}

void ClaudeSessionRowView::apply() {
    Language language = context_.model().language();
    std::string key = sessionKey();
    // Published on every apply so link lines can find this row by its session key.
    LinkAnchorKey::publish(this, LinkAnchorKey::sessionID(key));
    auto links = context_.model().links(session_);
    const auto& focus = context_.linkFocus().focus();
    isLinkLit_ = ClaudeSessionContent::isLinkLit(focus, context_.highlighted(focus), key);
    statusLine_ =
        ClaudeSessionContent::statusLine(session_, ClaudeSessionContent::createdCount(links), context_.now(), language);

    glyph_->setPhase(ClaudeSessionContent::glyphPhase(session_.state));
    title_->setText(ClaudeSessionContent::title(session_));
    title_->setTone(session_.isActive() ? ViewTextLine::Tone::primary : ViewTextLine::Tone::secondary);
    // status_ is the StatusLineView built in the constructor, so the cast holds.
    static_cast<StatusLineView*>(status_)->setLine(statusLine_);
    applyLegend(ClaudeSessionContent::showsLegend(focus, key, links));
    background_->setFill(rowFill());
    // Runs on every apply, not only when expansion changes, so open details follow session and
    // clock updates too.
    applyExpansion(isExpanded());
}

void ClaudeSessionRowView::applyLegend(bool shown) {
    // Unchanged visibility returns early, so repeated applies do not restart the legend's spring.
    if (shown == showsLegend_) return;
    showsLegend_ = shown;
    legendPanel_->setUnfolded(shown, Transition::animates(this, context_.environment()));
}

void ClaudeSessionRowView::toggleExpansion() {
    // Either way the row changes nothing itself: the model's expandedIDChanged brings apply, and
    // through it applyExpansion, back to this row.
    if (isExpanded())
        context_.model().setExpandedID(std::nullopt);
    else
        context_.model().setExpandedID(ClaudeSessionContent::expansionKey(session_));
}

void ClaudeSessionRowView::applyExpansion(bool expanded) {
    if (expanded && !details_) {
        details_ = new ClaudeSessionDetails(session_, context_);
        details_->setObjectName("details");
        // Under the title: 8 + 20 + 10 from the row's leading edge.
        detailsPanel_->setContent(details_, QMargins(38, 0, 10, 10));
    } else if (details_) {
        if (details_->session() == session_)
            details_->apply();
        else
            details_->setSession(session_);
    }
    // Animates unless the environment asks for reduced motion.
    detailsPanel_->setUnfolded(expanded, !context_.environment().reduceMotion());
}

void ClaudeSessionRowView::setHovering(bool hovering) {
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    background_->setFill(rowFill());
    // Hover enters or leaves the shared link focus, and rows listening to focusChanged re-run
    // apply.
    context_.linkFocus().setFocus(
        ClaudeSessionContent::focusAfterHover(hovering, context_.linkFocus().focus(), sessionKey()));
}

bool ClaudeSessionRowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Acts on the release only if the pointer is still inside the header, so dragging off
        // cancels the click.
        if (mouse->button() == Qt::LeftButton && header_->rect().contains(mouse->position().toPoint())) {
            toggleExpansion();
            return true;
        }
    }
    if (watched == header_ && event->type() == QEvent::MouseButtonPress)
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    return QWidget::eventFilter(watched, event);
}

void ClaudeSessionRowView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void ClaudeSessionRowView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ClaudeSessionRowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown again, the time since the last activity is brought up to date and follows the clock.
    apply();
    followActivity();
}

void ClaudeSessionRowView::hideEvent(QHideEvent* event) {
    // Hidden (the popover closed), the row is no longer under the pointer: its hover and focus end.
    QWidget::hideEvent(event);
    setHovering(false);
    // Now hidden, followActivity cancels the pending wait and starts no new one.
    followActivity();
}

void ClaudeSessionRowView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        background_->setLinkTint(ClaudeLook::tint(palette(), context_.model().language()));
    QWidget::changeEvent(event);
}

void ClaudeSessionRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the background is painted here; the header and panels draw over it as children.
    background_->paint(painter, rect());
}

} // namespace ruvo
