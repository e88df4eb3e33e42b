/*
 * Builds the desktop panel's widget tree once, then moves four shared parts (usage bar, active
 * sessions, processes, recent sessions) between a single scrolling column and a two-column row.
 * Model signals feed the apply methods, which refresh text and visibility, and followLinks, which
 * opens or closes the narrow layout's link margin. Width changes reach setWide through resizeEvent
 * and reportWidth, but toggleLayout sets pendingWide_, and width reports are ignored until its
 * timer clears it. setWide moves the parts with placeParts, refreshes the header and visibility,
 * and fades the incoming layout through an opacity effect that layoutFade_ drives and removes when
 * it ends.
 */
#include "AppUI/Views/DesktopPanelView.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/OverlayScrollers.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeSessionLists.h"
#include "AppUI/Views/ClaudeSessionRowView.h"
#include "AppUI/Views/ClaudeUsageBar.h"
#include "AppUI/Views/GroupsSectionView.h"
#include "AppUI/Views/LinkConnectors.h"
#include "AppUI/Views/Menu.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/PlainText.h"
#include "AppUI/Views/PopoverHeader.h"
#include "AppUI/Views/ProcessColumn.h"
#include "AppUI/Views/ProcessSectionView.h"
#include "AppUI/Views/SectionTitle.h"
#include "AppUI/Views/Transition.h"
#include "AppUI/Views/UndoStrip.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/ColumnDivider.h"
#include "DesktopKit/UiText.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// The strip left of the narrow column that gives the stacked link lines their room; it reports the pointer.
class LinkMargin : public QWidget {
public:
    // The owner sets its width with setFixedWidth; vertically it spans the row.
    explicit LinkMargin(std::function<void(bool)> onHover) : onHover_(std::move(onHover)) {
        setObjectName("linkMargin");
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    // The callback is called without a check, so it must be set.
    void enterEvent(QEnterEvent*) override { onHover_(true); }
    void leaveEvent(QEvent*) override { onHover_(false); }

private:
    std::function<void(bool)> onHover_;
};

// A transparent scroll view whose content keeps its width and whose scrollers show only while it scrolls.
QScrollArea* scrollView(QWidget* content, AnimationTimeline& timeline) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resizable content follows the viewport, and with the horizontal scroller off the content
    // always takes the viewport's width.
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    // Neither the viewport nor the content fills its background, so the glass behind shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    overlayScrollers(content, timeline);
    return scroll;
}

} // namespace

// The fade's duration is given in seconds and converted here to milliseconds: 0.25 s becomes 250.
DesktopPanelView::DesktopPanelView(ViewContext& context, std::function<void()> onToggleLayout,
                                   std::function<void()> onOpenSettings, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model()), onToggleLayout_(std::move(onToggleLayout)),
      onOpenSettings_(std::move(onOpenSettings)),
      layoutFade_(context.timeline(), QEasingCurve::InOutQuad, int(layoutAnimationDuration * 1000), this),
      marginMotion_(context.timeline(), QEasingCurve::OutQuad, linkMarginDuration, this) {
    setObjectName("desktopPanel");
    setAttribute(Qt::WA_Hover);
    // Header first, then both layouts with stretch 1; placeParts hides one of them, and the undo
    // strip stays at the bottom.
    auto* stack = Look::stack(this, 0);
    stack->addWidget(buildHeader());
    // buildParts has to run before the connections and placeParts below, which use usageBar_,
    // sessions_ and processes_.
    buildParts();
    buildNarrow();
    buildWide();
    stack->addWidget(narrow_, 1);
    stack->addWidget(wide_, 1);
    undoStrip_ = new UndoStrip(context_);
    undoStrip_->setObjectName("undoSlot");
    stack->addWidget(undoStrip_);

    menu_ = new Menu(this);
    menu_->setObjectName("panelMenu");
    QAction* settings = menu_->addAction(PlainText::menuTitle(Localization::text("Ajustes…", model_.language())));
    // The action does nothing when no settings callback was given.
    connect(settings, &QAction::triggered, this, [this] {
        if (onOpenSettings_) onOpenSettings_();
    });

    // keys_ runs only while the pointer is over the panel, so forcing follows Alt only then.
    connect(&keys_, &ModifierKeys::isOptionDownChanged, this,
            [this](bool down) { context_.environment().setForcing(down); });
    // A section change can change the running count, the empty state and which rows a focused link
    // connects to.
    connect(&model_, &AppModel::sectionsChanged, this, [this] {
        applySummary();
        applyVisibility();
        followLinks();
    });
    connect(&model_, &AppModel::groupsChanged, this, &DesktopPanelView::applyVisibility);
    connect(&model_, &AppModel::claudeSessionsChanged, this, [this] {
        applySessions();
        applyVisibility();
        followLinks();
    });
    // Plan and token changes share one handler, since either can show or hide the usage bar.
    auto usage = [this] {
        usageBar_->setUsage(model_.claudePlan(), model_.claudeTokens());
        applyVisibility();
    };
    connect(&model_, &AppModel::claudePlanChanged, this, usage);
    connect(&model_, &AppModel::claudeTokensChanged, this, usage);
    connect(&context_.linkFocus(), &LinkFocusState::focusChanged, this, &DesktopPanelView::followLinks);
    // Sets the opacity of whichever layout is shown at each tick; once the effect has been removed
    // the cast yields null and late ticks do nothing.
    connect(&layoutFade_, &TimelineAnimation::valueChanged, this, [this](double opacity) {
        QWidget* shown = isWide_ ? wide_ : static_cast<QWidget*>(narrow_);
        if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect())) effect->setOpacity(opacity);
    });
    // Removing the effects at the end lets both layouts paint directly again.
    connect(&layoutFade_, &TimelineAnimation::finished, this, [this] {
        narrow_->setGraphicsEffect(nullptr);
        wide_->setGraphicsEffect(nullptr);
    });
    // The animated width is rounded to whole pixels.
    connect(&marginMotion_, &TimelineAnimation::valueChanged, this,
            [this](double width) { linkMargin_->setFixedWidth(int(std::lround(width))); });

    // The pointer is not over the panel yet: the glyphs stand still.
    context_.environment().setGlyphMotionPaused(true);
    usageBar_->setUsage(model_.claudePlan(), model_.claudeTokens());
    applySummary();
    applySessions();
    placeParts();
    applyHeader();
    applyVisibility();
    // Records the starting link state as the baseline that followLinks compares against; the
    // margin itself stays closed here.
    linksShown_ = showsLinks();
}

DesktopPanelView::~DesktopPanelView() {
    // Stops the key watcher and both animations first, so that no callback runs while children are
    // being deleted.
    keys_.stop();
    layoutFade_.stop();
    marginMotion_.stop();
    // The parts that the layout shown does not hold are children of this view too; all go before the members.
    while (auto* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

QWidget* DesktopPanelView::buildHeader() {
    Language language = model_.language();
    auto* header = new QWidget;
    header->setObjectName("header");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 8);
    row->setSpacing(8);
    title_ = new PlainLabel(15, QFont::DemiBold, PlainLabel::Tone::primary);
    title_->setObjectName("title");
    title_->setText(uiText("Ruvo", language));
    summary_ = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
    summary_->setObjectName("summary");
    summary_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summary_->setChange(ViewTextLine::Change::numeric, context_.environment());
    layoutButton_ = new PlainButton(QString(), Look::font(font(), 11, QFont::Medium), PlainButton::Tone::secondary);
    layoutButton_->setObjectName("layoutButton");
    // The whole 22 by 18 frame takes clicks.
    layoutButton_->setFixedSize(22, 18);
    connect(layoutButton_, &QAbstractButton::clicked, this, &DesktopPanelView::toggleLayout);

    // The texts share the title's first baseline; the button's symbol stands centred on it.
    QFontMetricsF titleMetrics(title_->textFont()), summaryMetrics(summary_->textFont());
    // The summary is pushed down so its baseline meets the title's. Its baseline sits half the
    // slack from rounding its height up, plus its ascent, below its top. With a title ascent of
    // 14.3 the baseline is 15; with a summary height of 13.6 and ascent of 10.5 that gives 0.2 +
    // 10.5 = 10.7 and a top margin of 4.
    const double baseline = std::ceil(titleMetrics.ascent());
    const double summaryAscent =
        (std::ceil(summaryMetrics.height()) - summaryMetrics.height()) / 2 + summaryMetrics.ascent();
    summary_->setContentsMargins(0, std::max(0, int(std::lround(baseline - summaryAscent))), 0, 0);
    // The middle of capital letters lies half a cap height above the baseline; 9 is half of the
    // button's 18, so the button's centre lands there: a baseline of 15 and cap height of 8 give
    // 11 and a top margin of 2.
    const double symbolMiddle = baseline - QFontMetricsF(layoutButton_->textFont()).capHeight() / 2;
    auto* buttonBox = new QWidget;
    auto* buttonColumn = Look::stack(buttonBox, 0);
    buttonColumn->setContentsMargins(0, std::max(0, int(std::lround(symbolMiddle - 9))), 0, 0);
    buttonColumn->addWidget(layoutButton_);

    // Top alignment makes the computed margins count from the same top edge.
    row->addWidget(title_, 0, Qt::AlignTop);
    row->addWidget(summary_, 1, Qt::AlignTop);
    row->addWidget(buttonBox, 0, Qt::AlignTop);
    return header;
}

void DesktopPanelView::buildParts() {
    Language language = model_.language();
    usageBar_ = new ClaudeUsageBar(language, context_.clock());
    usageBar_->setObjectName("usageBar");

    sessions_ = std::make_unique<ClaudeSessionLists>(context_);

    processes_ = new ProcessColumn(context_, 12);
    processes_->setObjectName("processes");
    emptyState_ = new QWidget;
    emptyState_->setObjectName("emptyState");
    auto* empty = Look::stack(emptyState_, 0);
    empty->setContentsMargins(0, 24, 0, 24);
    auto* text = new PlainLabel(12, QFont::Normal, PlainLabel::Tone::secondary);
    text->setText(uiText("Nada rodando por aqui", language));
    text->setLineAlignment(Qt::AlignHCenter);
    empty->addWidget(text, 0, Qt::AlignHCenter);
    // The empty state lives in the process column's own stack, so it moves with processes_ between
    // the layouts.
    processes_->stack()->addWidget(emptyState_);
}

void DesktopPanelView::buildNarrow() {
    auto* content = new QWidget;
    content->setObjectName("narrowContent");
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 8, 12);
    row->setSpacing(0);
    linkMargin_ = new LinkMargin([this](bool over) { setOverLinkMargin(over); });
    // The margin starts closed; setLinkMargin widens it.
    linkMargin_->setFixedWidth(linkMarginClosed);
    row->addWidget(linkMargin_);
    auto* stackBox = new QWidget;
    stackBox->setObjectName("narrowStack");
    narrowStack_ = Look::stack(stackBox, 12);
    // Parts are inserted ahead of this stretch at fixed indices, so it stays last and keeps them
    // at the top.
    narrowStack_->addStretch(1);
    row->addWidget(stackBox, 1);
    narrow_ = scrollView(content, context_.timeline());
    narrow_->setObjectName("narrow");
    // Over the row, scrolling with it: the lines run in the margin's room, left of the linked rows.
    narrowLinks_ = new LinkConnectors(context_, LinkConnectors::Layout::stacked, content);
}

void DesktopPanelView::buildWide() {
    wide_ = new QWidget;
    wide_->setObjectName("wide");
    auto* row = new QHBoxLayout(wide_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Fills the caller's stack pointer by reference and returns the scroll view wrapping the
    // column.
    auto makeColumn = [&](const char* name, QVBoxLayout*& stack) {
        auto* content = new QWidget;
        content->setObjectName(name);
        stack = Look::stack(content, 12);
        stack->setContentsMargins(6, 0, 6, 12);
        // As in the narrow stack, the trailing stretch keeps the parts inserted later at the top.
        stack->addStretch(1);
        return scrollView(content, context_.timeline());
    };
    processScroll_ = makeColumn("processColumn", processStack_);
    row->addWidget(processScroll_, 1);
    divider_ = new QWidget;
    divider_->setObjectName("divider");
    auto* dividerBox = Look::stack(divider_, 0);
    // The 12 bottom inset matches the columns' bottom margin, so the line ends where their content
    // does.
    dividerBox->setContentsMargins(0, 0, 0, 12);
    // The separators' colour.
    dividerBox->addWidget(new ColumnDivider(0.1));
    row->addWidget(divider_);
    claudeScroll_ = makeColumn("claudeColumn", claudeStack_);
    // A starting width only; each resize sets it from claudeColumnWidth.
    claudeScroll_->setFixedWidth(claudeColumnMinimum);
    row->addWidget(claudeScroll_);
    wideLinks_ = new LinkConnectors(context_, LinkConnectors::Layout::columns, wide_);
}

QString DesktopPanelView::summary(int running, Language language) {
    return PopoverHeader::summary(running, 0, language);
}

int DesktopPanelView::claudeColumnWidth(int width) {
    // 45% of the panel, never less than the minimum: 520 wide gives 234, raised to 240; 800 wide
    // gives 360.
    return std::max(claudeColumnMinimum, int(std::lround(0.45 * width)));
}

bool DesktopPanelView::showsLinks(const std::optional<AppModel::LinkFocus>& focus, const AppModel& model) {
    // A session focus connects only when a session with that key exists and has links; a row focus
    // connects only when the row with that id maps to a session; an unknown value connects
    // nothing.
    if (!focus) return false;
    if (focus->kind == AppModel::LinkFocus::Kind::session) {
        const auto& sessions = model.claudeSessions();
        auto found = std::find_if(sessions.begin(), sessions.end(),
                                  [&](const ClaudeSession& session) { return AppModel::key(session) == focus->value; });
        return found != sessions.end() && !model.links(*found).empty();
    }
    for (const auto& row : model.rows())
        if (row.id() == focus->value) return model.session(row).has_value();
    return false;
}

bool DesktopPanelView::showsLinks() const { return showsLinks(context_.linkFocus().focus(), model_); }

int DesktopPanelView::linkMarginWidth() const { return linkMargin_->width(); }

std::vector<ProcessSectionView*> DesktopPanelView::sectionViews() const { return processes_->sectionViews(); }

QWidget* DesktopPanelView::processes() const { return processes_; }

GroupsSectionView* DesktopPanelView::groupsSection() const { return processes_->groupsSection(); }

QWidget* DesktopPanelView::activeSessions() const { return sessions_->activeBox(); }

QWidget* DesktopPanelView::recentSessions() const { return sessions_->recentBox(); }

std::vector<ClaudeSessionRowView*> DesktopPanelView::sessionRows() const { return sessions_->rows(); }

// Each layout has its own connectors; this returns the shown one.
LinkConnectors* DesktopPanelView::linkConnectors() const { return isWide_ ? wideLinks_ : narrowLinks_; }

UndoBar* DesktopPanelView::undoBar() const { return undoStrip_->bar(); }

void DesktopPanelView::toggleLayout() {
    // The pending layout is set before setWide and the host call, so width reports caused by the
    // host's resize leave the layout alone.
    pendingWide_ = !isWide_;
    setWide(!isWide_);
    if (onToggleLayout_) onToggleLayout_();
    // Never cancelled: the first press's wait to end clears the pending layout.
    context_.timeline().after(pendingDuration, this, [this] {
        pendingWide_.reset();
        // Settles to the latest width report: a press to wide in a window that stays 400 wide
        // returns to narrow when the wait ends.
        if (isWide_ != fitsWide_) setWide(fitsWide_);
    });
}

void DesktopPanelView::reportWidth(bool fits) {
    // The fit is stored even while a press is pending, so the timer settles to the latest answer.
    fitsWide_ = fits;
    if (!pendingWide_ && fits != isWide_) setWide(fits);
}

void DesktopPanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The Claude column is resized on every resize, but the width is reported only the first time
    // and when the fit flips, such as from 519 to 520.
    claudeScroll_->setFixedWidth(claudeColumnWidth(width()));
    bool fitting = fits(width());
    if (!widthReported_ || fitting != fitsWide_) {
        widthReported_ = true;
        reportWidth(fitting);
    }
}

void DesktopPanelView::setWide(bool wide) {
    // Skipping an unchanged layout avoids restarting the fade.
    if (wide == isWide_) return;
    isWide_ = wide;
    if (!wide) {
        // The narrow layout's margin follows the links from what they are now, not from before it was shown.
        linksShown_ = showsLinks();
    }
    placeParts();
    applyHeader();
    applyVisibility();
    QWidget* coming = wide ? wide_ : static_cast<QWidget*>(narrow_);
    // Stops the current fade and removes both effects, so a quick second flip does not leave the
    // outgoing layout half transparent.
    layoutFade_.stop();
    narrow_->setGraphicsEffect(nullptr);
    wide_->setGraphicsEffect(nullptr);
    // Without animation no effect is installed and the layout appears at once.
    if (Transition::animates(this, context_.environment())) {
        // The new effect starts at 0, so the layout stays invisible until the first tick of the
        // fade.
        auto* effect = new QGraphicsOpacityEffect(coming);
        effect->setOpacity(0);
        coming->setGraphicsEffect(effect);
        layoutFade_.setStartValue(0);
        layoutFade_.setEndValue(1);
        layoutFade_.start();
    }
}

void DesktopPanelView::placeParts() {
    // The same four parts in the layout shown: stacked in one column, or processes beside the Claude column.
    if (isWide_) {
        // Inserting into the shown layout's stacks takes each part out of the other layout; the
        // fixed indices keep the order and leave each stack's stretch last.
        processStack_->insertWidget(0, processes_);
        claudeStack_->insertWidget(0, usageBar_);
        claudeStack_->insertWidget(1, sessions_->activeBox());
        claudeStack_->insertWidget(2, sessions_->recentBox());
    } else {
        narrowStack_->insertWidget(0, usageBar_);
        narrowStack_->insertWidget(1, sessions_->activeBox());
        narrowStack_->insertWidget(2, processes_);
        narrowStack_->insertWidget(3, sessions_->recentBox());
    }
    // Only the layout holding the parts is visible.
    narrow_->setVisible(!isWide_);
    wide_->setVisible(isWide_);
}

void DesktopPanelView::applyHeader() {
    layoutButton_->setSymbol(isWide_ ? "rectangle.portrait.split.2x1" : "rectangle.split.2x1", 11,
                             Symbols::Weight::medium);
    // The tooltip names the layout that a press leads to.
    layoutButton_->setToolTip(uiText(isWide_ ? "Coluna única" : "Claude ao lado", model_.language()));
}

void DesktopPanelView::applySummary() {
    // The digits roll when the count changes.
    int running = model_.runningCount();
    // False on the first call and when the count is unchanged, so the digits roll only on a real
    // change: 2 to 3 rolls, the first 2 does not.
    bool counts = shownRunning_ && *shownRunning_ != running;
    shownRunning_ = running;
    summary_->setText(summary(running, model_.language()), counts);
}

// Recent sessions are capped at recentSessionLimit, 3.
void DesktopPanelView::applySessions() { sessions_->apply(model_.claudeSessions(), recentSessionLimit); }

void DesktopPanelView::applyVisibility() {
    const auto& sessions = model_.claudeSessions();
    bool hasGroups = !model_.groups().empty();
    usageBar_->setVisible(ClaudeUsageBar::isShown(model_.claudePlan(), model_.claudeTokens()));
    // Moved into the other layout, the lists show again as they did.
    sessions_->activeBox()->setVisible(sessions_->hasActive());
    sessions_->recentBox()->setVisible(sessions_->hasRecent());
    // The process column always shows; the empty state inside it shows only when there are neither
    // sections nor groups.
    processes_->setVisible(true);
    emptyState_->setVisible(model_.sections().empty() && !hasGroups);
    // The Claude column only while there is a session.
    divider_->setVisible(!sessions.empty());
    claudeScroll_->setVisible(!sessions.empty());
}

void DesktopPanelView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovering(true);
}

void DesktopPanelView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovering(false);
}

void DesktopPanelView::setHovering(bool hovering) {
    // Repeated calls are ignored, so the key watcher is not restarted.
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    // Alt is watched, and the glyphs move, only while the pointer is over the panel.
    if (hovering)
        keys_.start();
    else
        keys_.stop();
    context_.environment().setGlyphMotionPaused(!hovering);
}

void DesktopPanelView::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
    // Accepting keeps the event from reaching a parent.
    event->accept();
}

void DesktopPanelView::setLinkMargin(bool open) {
    if (open == isLinkMarginOpen_) return;
    isLinkMarginOpen_ = open;
    // The closed margin is 8 wide and the open one 20.
    int target = open ? linkMarginOpen : linkMarginClosed;
    if (Transition::animates(this, context_.environment())) {
        // Starts from the width on screen now, so a change in the middle of a motion continues
        // from where it is.
        marginMotion_.setStartValue(linkMargin_->width());
        marginMotion_.setEndValue(target);
        marginMotion_.start();
    } else {
        marginMotion_.stop();
        linkMargin_->setFixedWidth(target);
    }
}

void DesktopPanelView::setOverLinkMargin(bool over) {
    // In the wide layout the margin is left alone and the pointer state is not recorded.
    if (isWide_) return;
    isOverLinkMargin_ = over;
    // Entering never opens the margin; leaving closes it only when no links show.
    if (!over && !showsLinks()) setLinkMargin(false);
}

void DesktopPanelView::followLinks() {
    // Only the narrow layout has the margin; setWide refreshes linksShown_ on the way back to
    // narrow.
    if (isWide_) return;
    bool shows = showsLinks();
    if (shows == linksShown_) return;
    linksShown_ = shows;
    // The margin never closes under the pointer.
    if (shows)
        setLinkMargin(true);
    else if (!isOverLinkMargin_)
        setLinkMargin(false);
}

} // namespace ruvo
