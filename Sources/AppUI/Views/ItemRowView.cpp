/*
 * Shows one item as a row: a glyph and a switch that toggle the item, its title with pin and
 * session marks, a detail line with its port and uptime or its phase, and two unfolding panels
 * below for its error and its details. The row keeps its last AppModel::Row and re-applies the
 * affected parts only when setRow receives a different one. Model, link-focus and environment
 * signals refresh expansion, renaming, marks and the link look. Uptime and the force-stop offer
 * run on cancellable clock pauses whose coroutines check their Cancellation and a QPointer to the
 * row before touching it.
 */
#include "AppUI/Views/ItemRowView.h"

#include "AppModel/LinkFocusState.h"
#include "AppUI/Glyph/GlyphLayerView.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AccessibilityHiding.h"
#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/RowBackground.h"
#include "AppUI/Support/RowDropTarget.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/ClaudeLook.h"
#include "AppUI/Views/DragPreview.h"
#include "AppUI/Views/ErrorLine.h"
#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/ItemContextMenu.h"
#include "AppUI/Views/ItemDetailView.h"
#include "AppUI/Views/LinkAnchorKey.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/RenameOrigin.h"
#include "AppUI/Views/Spinner.h"
#include "AppUI/Views/SymbolLabel.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "AppUI/Views/ViewContext.h"
#include "Base/Format.h"
#include "DesktopKit/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

constexpr double glyphSize = 15;
constexpr int glyphFrame = 20;
constexpr int spinnerFrameWidth = 32;
// These are the values at full step back. At amount 1 the row is drawn at 0.965 of its size and
// 0.45 of its opacity, and StepBackEffect moves linearly toward them from 1 as the amount grows
// from 0.
constexpr double stepBackScale = 0.965;
constexpr double stepBackOpacity = 0.45;
constexpr int stepBackDuration = 180; // milliseconds
// Fade-in length of the force-stop offer, in milliseconds like stepBackDuration.
constexpr int offerFadeDuration = 150;

// The glyph as a button: the whole 20-point frame takes clicks; assistive technologies skip it.
class GlyphButton : public QAbstractButton {
public:
    explicit GlyphButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setObjectName("glyphButton");
        setFixedSize(glyphFrame, glyphFrame);
        setFocusPolicy(Qt::NoFocus);
        setProperty(GlyphLayerView::drawsNothing, true);
        AccessibilityHiding::hide(this);
    }

protected:
    // Paints nothing itself; the ProcessGlyph placed inside it in build draws the content.
    void paintEvent(QPaintEvent*) override {}
};

// Draws the row smaller about the middle of its leading edge and fainter, while it steps back.
class StepBackEffect : public QGraphicsEffect {
public:
    explicit StepBackEffect(QObject* parent) : QGraphicsEffect(parent) {}

    // Equal amounts are ignored so that repeated animation values do not queue repaints.
    void setAmount(double amount) {
        if (amount == amount_) return;
        amount_ = amount;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        // At rest the source is drawn untouched, so a zero amount costs no pixmap.
        if (amount_ <= 0) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        QPointF anchor(bounds.left(), bounds.center().y());
        // Linear in the amount. At 0.5 the scale is 1 - 0.035 × 0.5 = 0.9825, and the opacity
        // factor is 1 - 0.55 × 0.5 = 0.725, multiplied onto the painter's own opacity.
        double scale = 1 - (1 - stepBackScale) * amount_;
        painter->save();
        painter->setOpacity(painter->opacity() * (1 - (1 - stepBackOpacity) * amount_));
        // Translating to the anchor, scaling, then translating back scales about the middle of the
        // left edge, so the row shrinks toward its leading side.
        painter->translate(anchor);
        painter->scale(scale, scale);
        painter->translate(-anchor);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double amount_ = 0;
};

// The row's column: its parts stand from the top at the heights they need for the row's width, whatever
// height the row has been given. A container that has not yet caught up with an unfolding panel leaves the
// main line in place and cuts the panel short; one that gives more leaves the room below.
class RowColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    // Layouts with wrapping parts answer by width; the others fall back to the height of their
    // size hint.
    int neededHeight(int width) const {
        return hasHeightForWidth() ? totalHeightForWidth(width) : totalSizeHint().height();
    }
    // The rectangle's height is replaced by the needed one from the same top, so a shorter rect
    // clips the bottom and a taller one leaves empty room.
    void setGeometry(const QRect& rect) override {
        QVBoxLayout::setGeometry(QRect(rect.topLeft(), QSize(rect.width(), neededHeight(rect.width()))));
    }
};

} // namespace

ItemRowView::ItemRowView(AppModel::Row row, ViewContext& context, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), context_(context), model_(context.model()),
      stepBack_(context.timeline(), QEasingCurve::OutCubic, stepBackDuration, this),
      offerFade_(context.timeline(), QEasingCurve::OutCubic, offerFadeDuration, this) {
    setObjectName("itemRow");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Accepts only ids other than this row's own that the model still lists; a drop groups the
    // dropped item together with this one.
    auto* dropTarget = new RowDropTarget(
        this, [this](const std::string& id) { return id != row_.item.id && RowDropTarget::isListed(model_, id); },
        [this](const std::string& id) {
            // The new group's name opens for editing in the view it was dropped in.
            RenameOrigin::Claim claim(context_);
            model_.groupTogether(id, row_.item.id);
        });
    connect(dropTarget, &RowDropTarget::targetedChanged, this, &ItemRowView::setDropTarget);
    LinkAnchorKey::publish(this, LinkAnchorKey::itemID(row_.item.id));

    background_ = new RowBackground(this, context_.timeline());
    // Both signals apply the effect, so the last value at the finish lets applyStepBackEffect
    // remove the effect once the row has fully returned.
    connect(&stepBack_, &TimelineAnimation::valueChanged, this, &ItemRowView::applyStepBackEffect);
    connect(&stepBack_, &TimelineAnimation::finished, this, &ItemRowView::applyStepBackEffect);
    offerFade_.setStartValue(0.0);
    offerFade_.setEndValue(1.0);

    // Must precede the connections and apply calls below, because they all reach widgets that
    // build creates.
    build();
    connect(&context_.linkFocus(), &LinkFocusState::focusChanged, this, [this] { applyLinkLook(); });
    connect(&context_.environment(), &ViewEnvironment::isForcingChanged, this, &ItemRowView::applyControl);
    // Arriving under a focus is no change to be seen.
    applyLinkLook(false);

    // Expansion changes coming from the model animate; the first applyExpansion below is instant.
    connect(&model_, &AppModel::expandedIDChanged, this, [this] { applyExpansion(true); });
    connect(&model_, &AppModel::renamingIDChanged, this, [this] { applyRenaming(); });
    connect(&model_, &AppModel::usageChanged, this, [this] {
        // Usage reaches only the detail view of an expanded row; other rows ignore it.
        if (detailView_ && isExpanded()) detailView_->setRow(row_, model_.usage());
    });
    connect(&model_, &AppModel::claudeSessionsChanged, this, [this] {
        applyMarks();
        applyLinkLook();
    });
    connect(&model_, &AppModel::sectionsChanged, this, [this] {
        // The lit rows of a session focus follow the rows.
        const auto& focus = context_.linkFocus().focus();
        if (focus && focus->kind == AppModel::LinkFocus::Kind::session) applyLinkLook();
    });

    applyTitle();
    applyMarks();
    applyDetail();
    applyControl();
    // The error and detail panels start in their final state without animating.
    applyError(false);
    applyExpansion(false);
    applyRenaming();
    applyLinkLook();
    restartForceOffer();
}

ItemRowView::~ItemRowView() {
    // Deleting the parts below may move the pointer onto another row, which then changes the shared
    // focus: this row hears nothing more from here on.
    QObject::disconnect(&context_.linkFocus(), nullptr, this, nullptr);
    QObject::disconnect(&context_.environment(), nullptr, this, nullptr);
    QObject::disconnect(&model_, nullptr, this, nullptr);
    // Cancelling the pending pauses makes their coroutines return without touching this row.
    if (offerWait_) offerWait_->cancel();
    if (uptimeWait_) uptimeWait_->cancel();
    // A row that goes away under the pointer lets go of its focus.
    if (context_.linkFocus().focus() == AppModel::LinkFocus::item(row_.item.id))
        context_.linkFocus().setFocus(std::nullopt);
}

// Makes the row's widgets once; their contents and visibility are set afterwards by the apply
// methods.
void ItemRowView::build() {
    const Language language = model_.language();
    auto* column = new RowColumn(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    mainLine_ = new QWidget;
    mainLine_->setObjectName("mainLine");
    mainLine_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(mainLine_);
    // With these margins, the 20-point glyph frame and a spacing of 10, the texts start at 8 + 20
    // + 10 = 38 points, the left margin the error and detail panels use to line up under the
    // title.
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(10);

    auto* glyphButton = new GlyphButton;
    glyphButton_ = glyphButton;
    glyph_ =
        new ProcessGlyph(row_.item.signature.category, glyphPhase(), glyphSize, context_.environment(), glyphButton);
    // Centres the glyph in the 20-point frame, whatever size ProcessGlyph settles on.
    glyph_->move((glyphFrame - glyph_->width()) / 2, (glyphFrame - glyph_->height()) / 2);
    // The glyph and the switch both toggle the item.
    connect(glyphButton, &QAbstractButton::clicked, this, &ItemRowView::toggle);
    line->addWidget(glyphButton, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    nameLine_ = new QWidget;
    auto* name = new QHBoxLayout(nameLine_);
    name->setContentsMargins(0, 0, 0, 0);
    name->setSpacing(4);
    title_ = new ViewTextLine(Look::TextStyle::title, ViewTextLine::Tone::primary);
    title_->setObjectName("title");
    title_->setElideMode(Qt::ElideMiddle);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    name->addWidget(title_, 0, Qt::AlignVCenter);
    pinMark_ = new SymbolLabel("pin.fill", 8, ViewTextLine::Tone::tertiary);
    pinMark_->setObjectName("pinMark");
    pinMark_->setToolTip(uiText("Fixado", language));
    name->addWidget(pinMark_, 0, Qt::AlignVCenter);
    claudeMark_ = new SymbolLabel(CategoryStyle::of(claudeSessionCategory, language).symbol, 8,
                                  ViewTextLine::Tone::primary, Symbols::Weight::semibold);
    claudeMark_->setObjectName("claudeMark");
    name->addWidget(claudeMark_, 0, Qt::AlignVCenter);
    name->addStretch(1);
    texts->addWidget(nameLine_);

    auto* detailLine = new QHBoxLayout;
    detailLine->setSpacing(4);
    detail_ = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
    detail_->setObjectName("detail");
    detail_->setChange(ViewTextLine::Change::crossFade, context_.environment());
    detail_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    detailLine->addWidget(detail_, 0, Qt::AlignVCenter);
    forceOffer_ = new QWidget;
    forceOffer_->setObjectName("forceOffer");
    auto* offer = new QHBoxLayout(forceOffer_);
    offer->setContentsMargins(0, 0, 0, 0);
    offer->setSpacing(4);
    auto* dot = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::tertiary);
    dot->setText(QStringLiteral("·"));
    offer->addWidget(dot, 0, Qt::AlignVCenter);
    auto* forceLink = new PlainButton(uiText("Forçar agora", language), Look::font(font(), Look::TextStyle::detail),
                                      PlainButton::Tone::accent);
    forceLink->setObjectName("forceNow");
    forceLink->setLinkStyle(true);
    connect(forceLink, &QAbstractButton::clicked, this, &ItemRowView::forceStop);
    offer->addWidget(forceLink, 0, Qt::AlignVCenter);
    // Stays hidden until applyControl sees a stopping phase together with the delayed offer from
    // offerForceLater.
    forceOffer_->setVisible(false);
    detailLine->addWidget(forceOffer_, 0, Qt::AlignVCenter);
    detailLine->addStretch(1);
    texts->addLayout(detailLine);
    line->addLayout(texts, 1);
    Look::addFlexibleSpace(*line, 8);

    switch_ = new MiniSwitch(context_.timeline());
    connect(switch_, &QAbstractButton::clicked, this, &ItemRowView::toggle);
    line->addWidget(switch_, 0, Qt::AlignVCenter);
    // Shown in place of the switch while the item starts (see applyControl).
    spinnerFrame_ = new QWidget;
    spinnerFrame_->setFixedWidth(spinnerFrameWidth);
    auto* spinnerLayout = new QHBoxLayout(spinnerFrame_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(new Spinner(context_.timeline()), 0, Qt::AlignCenter);
    line->addWidget(spinnerFrame_, 0, Qt::AlignVCenter);
    column->addWidget(mainLine_);

    errorPanel_ = new UnfoldingPanel(0, context_.timeline());
    errorPanel_->setObjectName("errorPanel");
    // Once the panel has folded away, its content is dropped and errorLine_ cleared, so the next
    // error builds a new ErrorLine.
    connect(errorPanel_, &UnfoldingPanel::folded, this, [this] {
        errorPanel_->setContent(nullptr);
        errorLine_ = nullptr;
    });
    column->addWidget(errorPanel_);

    detailPanel_ = new UnfoldingPanel(Look::unfoldOffset, context_.timeline());
    detailPanel_->setObjectName("detailPanel");
    // Likewise, the detail view lives only while unfolded; applyExpansion makes a new one on the
    // next expansion.
    connect(detailPanel_, &UnfoldingPanel::folded, this, [this] {
        detailPanel_->setContent(nullptr);
        detailView_ = nullptr;
    });
    column->addWidget(detailPanel_);
}

// Returns false and does nothing for an equal row. Otherwise it swaps in the new row, counts the
// update and re-applies texts and controls. The glyph's category and phase, the error panel and
// the uptime schedule follow only when their own inputs differ.
bool ItemRowView::setRow(AppModel::Row row) {
    if (row == row_) return false;
    AppModel::Row old = std::exchange(row_, std::move(row));
    ++updateCount_;
    if (old.item.signature.category != row_.item.signature.category) glyph_->setCategory(row_.item.signature.category);
    if (old.phase != row_.phase) glyph_->setPhase(glyphPhase());
    applyTitle();
    applyMarks();
    applyDetail();
    applyControl();
    if (old.error != row_.error) applyError(true);
    if (detailView_ && isExpanded()) detailView_->setRow(row_, model_.usage());
    // A rename that opensIn turned down earlier is tried again on each change, as long as the
    // model still names this row.
    if (nameField_ == nullptr && isRenaming()) applyRenaming();
    // Without any focus the link look cannot change, so it is skipped.
    if (context_.linkFocus().focus()) applyLinkLook();
    restartForceOffer();
    // The uptime schedule depends only on whether the item runs and when it started.
    if (old.phase.kind() != row_.phase.kind() || old.item.startDate != row_.item.startDate) followUptime();
    return true;
}

// Recomputes the detail line for the current time and reports whether its text changed.
bool ItemRowView::applyTime() {
    QString before = detail_->text();
    applyDetail();
    return detail_->text() != before;
}

// Seconds until the uptime text next changes, that is, the distance to the next whole step past
// the elapsed time.
double ItemRowView::nextUptimeChange(Date since, Date now) {
    double elapsed = now.since(since);
    // The text counts minutes up to a day and hours after; before its first minute it reads "now".
    double step = elapsed >= 86400 ? 3600 : 60;
    // At 130 s elapsed, floor(130 / 60) + 1 = 3 steps, so the wait is 180 - 130 = 50 s. At 90000 s
    // the step is an hour: 26 × 3600 - 90000 = 3600. With elapsed at -5, negatives count as zero,
    // so the wait is 60 + 5 = 65 s.
    return (std::floor(std::max(elapsed, 0.0) / step) + 1) * step - elapsed;
}

// Keeps at most one pending pause. The old one is cancelled first, and none is started for a
// hidden row, an item that is not running or one with no start date.
void ItemRowView::followUptime() {
    if (uptimeWait_) uptimeWait_->cancel();
    uptimeWait_.reset();
    const auto& since = row_.item.startDate;
    if (!isVisible() || !row_.isRunning() || !since) return;
    uptimeWait_ = std::make_shared<Cancellation>();
    // The task is started without being awaited; the QPointer lets it find out whether the row
    // still exists when the pause ends.
    showUptimeLater(QPointer<ItemRowView>(this), uptimeWait_, model_.clock(), nextUptimeChange(*since, context_.now()));
}

QCoro::Task<> ItemRowView::showUptimeLater(QPointer<ItemRowView> row, std::shared_ptr<Cancellation> cancellation,
                                           std::shared_ptr<ModelClock> clock, double seconds) {
    auto pause = clock->pause(seconds, cancellation);
    co_await pause;
    // Either a newer followUptime or the destructor cancelled this wait, or the row is gone.
    if (cancellation->isCancelled() || !row) co_return;
    row->applyTime();
    if (row->detailView_ && row->isExpanded()) row->detailView_->applyTime();
    // Schedules the next change, so the uptime keeps following the clock one step at a time.
    row->followUptime();
}

GlyphPhase ItemRowView::glyphPhase() const {
    switch (row_.phase.kind()) {
    case AppModel::Phase::Kind::starting: return GlyphPhase::starting();
    // The stopping glyph is given the time the stop began, which the stopping phase carries.
    case AppModel::Phase::Kind::stopping: return GlyphPhase::stopping(*row_.phase.since());
    case AppModel::Phase::Kind::running: return GlyphPhase::running();
    case AppModel::Phase::Kind::stopped: return GlyphPhase::stopped();
    }
    // Reached only for a kind outside the listed enumerators.
    return GlyphPhase::stopped();
}

// Starting, stopping and stopped show only their name. A running item shows its first port and its
// uptime joined by a middle dot, and either of them may be missing, down to an empty text.
QString ItemRowView::detailText() const {
    const Language language = model_.language();
    switch (row_.phase.kind()) {
    case AppModel::Phase::Kind::starting: return uiText("Iniciando…", language);
    case AppModel::Phase::Kind::stopping: return uiText("Parando…", language);
    case AppModel::Phase::Kind::stopped: return uiText("Parado", language);
    case AppModel::Phase::Kind::running: break;
    }
    QStringList parts;
    // Only the first port is shown: ports 3000 and 3001 read ":3000".
    if (!row_.item.ports.empty()) parts << QStringLiteral(":%1").arg(row_.item.ports.front());
    if (auto uptime = Format::uptime(row_.item.startDate, context_.now(), language))
        parts << QString::fromStdString(*uptime);
    return parts.join(QStringLiteral(" · "));
}

// Checked in order. A hovered running row under forcing says it will force, any other running row
// says stop, and every other phase says start.
QString ItemRowView::controlHelp() const {
    const Language language = model_.language();
    bool running = row_.isRunning();
    if (running && isForcing() && hovering_) return uiText("Forçar encerramento", language);
    if (running) return uiText("Parar · segure ⌥ para forçar", language);
    return uiText("Iniciar", language);
}

bool ItemRowView::isExpanded() const { return model_.expandedID() == row_.item.id; }

bool ItemRowView::isRenaming() const { return model_.renamingID() == row_.item.id; }

bool ItemRowView::isForcing() const { return context_.environment().isForcing(); }

bool ItemRowView::reducesMotion() const { return context_.environment().reduceMotion(); }

// Forces when the environment already reports forcing, or when the Alt key is down at the moment
// of the click.
void ItemRowView::toggle() {
    // The level-change haptic has no counterpart here.
    bool force = isForcing() || QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    model_.toggle(row_.item.id, force);
}

void ItemRowView::forceStop() { model_.forceStop(row_.item.id); }

// Collapses this row when it is the expanded one; otherwise makes its id the expanded one.
void ItemRowView::toggleExpansion() { model_.setExpandedID(isExpanded() ? std::nullopt : std::optional(row_.item.id)); }

void ItemRowView::applyTitle() {
    title_->setText(row_.title);
    // Only a stopped item dims its title; starting and stopping keep the primary tone.
    title_->setTone(row_.phase.kind() == AppModel::Phase::Kind::stopped ? ViewTextLine::Tone::secondary
                                                                        : ViewTextLine::Tone::primary);
    switch_->setAccessibleName(QString::fromStdString(row_.title));
}

void ItemRowView::applyMarks() {
    // While renaming, the field stands alone.
    bool renaming = nameField_ != nullptr;
    pinMark_->setVisible(row_.isPinned && !renaming);
    auto link = model_.session(row_);
    // The session mark appears only for items a session created, not for other kinds of link.
    bool created = link && link->kind == AppModel::LinkKind::created && !renaming;
    claudeMark_->setVisible(created);
    if (created) {
        const ClaudeSession& session = link->session;
        // Falls back to the project name when the session has no title.
        std::string name = session.title ? *session.title : session.projectName();
        claudeMark_->setToolTip(Look::plainToolTip(
            QString::fromStdString(Localization::format("Iniciado pela sessão “%@”", model_.language(), {name}))));
        claudeMark_->setColour(Look::withOpacity(ClaudeLook::tint(palette(), model_.language()), 0.85));
    }
}

void ItemRowView::applyDetail() {
    QString shown = detailText();
    detail_->setText(shown);
    // Assistive technologies read the same detail line as the switch's value.
    switch_->setAccessibleValue(shown);
}

void ItemRowView::applyControl() {
    const auto kind = row_.phase.kind();
    bool starting = kind == AppModel::Phase::Kind::starting;
    bool transitioning = row_.phase.isTransitioning();
    spinnerFrame_->setVisible(starting);
    switch_->setVisible(!starting);
    // A starting item counts as on, so the switch does not flip back while the spinner stands in
    // for it.
    switch_->setOn(kind == AppModel::Phase::Kind::running || starting);
    // Disabled while the phase is in transition, and for a stopped item that cannot be started.
    switch_->setEnabled(!transitioning && !(kind == AppModel::Phase::Kind::stopped && !row_.item.canStart()));
    // The red tint, like the forcing help text, needs forcing, the pointer on the row and a
    // running item.
    bool forcing = isForcing() && hovering_ && kind == AppModel::Phase::Kind::running;
    switch_->setTint(forcing ? std::optional(Look::red(palette())) : std::nullopt);
    QString help = controlHelp();
    switch_->setToolTip(help);
    glyphButton_->setToolTip(help);
    glyphButton_->setEnabled(!transitioning);
    switch_->setAccessibleActions({{uiText("Forçar encerramento", model_.language()), [this] { forceStop(); }}});
    // The offer needs both a stopping phase and offersForce_, which is set to true only through
    // offerForceLater after forceOfferDelay.
    forceOffer_->setVisible(kind == AppModel::Phase::Kind::stopping && offersForce_);
}

// Reuses the existing ErrorLine for a changed error and makes one only when the panel has none.
// Without an error, the panel just folds.
void ItemRowView::applyError(bool animated) {
    if (row_.error) {
        if (errorLine_) {
            errorLine_->setError(*row_.error);
        } else {
            errorLine_ = new ErrorLine(*row_.error, row_.item.id, context_);
            // A left margin of 38 matches where the title text starts.
            errorPanel_->setContent(errorLine_, QMargins(38, 0, 8, 6));
        }
    }
    errorPanel_->setUnfolded(row_.error.has_value(), animated && !reducesMotion());
}

// The detail view is made on first expansion and fed the current row and usage every time.
// Collapsing keeps it until the panel's folded signal drops it.
void ItemRowView::applyExpansion(bool animated) {
    bool expanded = isExpanded();
    if (expanded) {
        if (!detailView_) {
            detailView_ = new ItemDetailView(context_);
            detailPanel_->setContent(detailView_, QMargins(38, 0, 10, 10));
        }
        detailView_->setRow(row_, model_.usage());
    }
    detailPanel_->setUnfolded(expanded, animated && !reducesMotion());
    // Expansion is one of the background fills, so the background is re-applied.
    applyBackground();
}

void ItemRowView::applyRenaming() {
    // The field opens only when the model is renaming this id and RenameOrigin says this view is
    // where the rename opens.
    bool renaming = isRenaming() && RenameOrigin::of(model_).opensIn(context_, row_.item.id);
    if (renaming && !nameField_) {
        std::string id = row_.item.id;
        QPointer<AppModel> model(&model_);
        nameField_ = new InlineNameField(
            row_.title,
            [model, id](const std::string& name) {
                if (model) model->rename(id, name);
            },
            [model, id] {
                // Only this row's edit: a rename begun meanwhile on another row stays.
                if (model && model->renamingID() == id) model->setRenamingID(std::nullopt);
            },
            model_.language(), context_.timeline());
        // Matched to the title's height so the row keeps its height while editing.
        nameField_->setFixedHeight(title_->sizeHint().height());
        auto* name = static_cast<QHBoxLayout*>(nameLine_->layout());
        // Goes ahead of the title with stretch 1, taking the title's place while the title is
        // hidden.
        name->insertWidget(0, nameField_, 1, Qt::AlignVCenter);
        title_->hide();
        nameField_->show();
        // Called after nameField_ is set, because applyMarks hides the marks by testing it.
        applyMarks();
    } else if (!renaming && nameField_) {
        // nameField_ is cleared before the marks are applied, so applyMarks sees that renaming is
        // over.
        InlineNameField* field = std::exchange(nameField_, nullptr);
        field->hide();
        field->deleteLater();
        title_->show();
        applyMarks();
    }
}

// Only a session focus affects rows: rows in its highlighted set are lit, and every other row
// steps back. Any other focus, or none, leaves the row plain.
void ItemRowView::applyLinkLook(bool animated) {
    bool lit = false;
    bool back = false;
    const auto& focus = context_.linkFocus().focus();
    if (focus && focus->kind == AppModel::LinkFocus::Kind::session) {
        bool inRows = context_.highlighted(focus).rows.contains(row_.item.id);
        lit = inRows;
        back = !inRows;
    }
    linkLit_ = lit;
    applyBackground(animated);
    // The step-back animation restarts only on a real change, so repeated focus signals do not
    // interrupt it.
    if (back != stepsBack_) {
        stepsBack_ = back;
        applyStepBack(animated);
    }
}

// The first that holds wins: drop target, then link highlight, then expanded, then hover. A lit
// row under the pointer therefore keeps its link fill.
void ItemRowView::applyBackground(bool animated) {
    Look::RowFill fill = dropTarget_    ? Look::RowFill::dropTarget
                         : linkLit_     ? Look::RowFill::linked
                         : isExpanded() ? Look::RowFill::expanded
                         : hovering_    ? Look::RowFill::hovered
                                        : Look::RowFill::none;
    // The link tint is set on every call so that palette changes reach it.
    background_->setLinkTint(ClaudeLook::tint(palette(), model_.language()));
    background_->setFill(fill, animated && !reducesMotion());
}

void ItemRowView::applyStepBack(bool animated) {
    double target = stepsBack_ ? 1 : 0;
    // A running animation turns around from where it stands: stepping back, stopped at 0.4 and
    // sent back, animates from 0.4 to 0. Otherwise it starts from the opposite end, 0 to 1 or 1 to
    // 0.
    double from = stepBack_.isRunning() ? stepBack_.currentValue() : 1 - target;
    stepBack_.stop();
    stepBack_.setStartValue(from);
    stepBack_.setEndValue(target);
    // When not animated or not visible, the animation only gets its ends, and applyStepBackEffect
    // below jumps straight to the target.
    if (animated && isVisible() && !reducesMotion()) stepBack_.start();
    applyStepBackEffect();
}

// Uses the animation's value while it runs and the target at rest.
void ItemRowView::applyStepBackEffect() {
    double target = stepsBack_ ? 1 : 0;
    bool moving = stepBack_.isRunning();
    double amount = moving ? stepBack_.currentValue() : target;
    auto* effect = dynamic_cast<StepBackEffect*>(graphicsEffect());
    // The effect is removed only at rest at zero. During an animation that begins at 0 it is kept,
    // so the first frames do not drop and recreate it.
    if (amount <= 0 && !moving) {
        if (effect) setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new StepBackEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setAmount(amount);
}

// Repeated calls with the same value are ignored. Hovering also claims the shared link focus for
// this item. Leaving releases the focus only if it is still this item's, so a focus another row
// claimed meanwhile stays.
void ItemRowView::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    applyBackground();
    applyControl();
    LinkFocusState& linkFocus = context_.linkFocus();
    auto mine = AppModel::LinkFocus::item(row_.item.id);
    if (hovering)
        linkFocus.setFocus(mine);
    else if (linkFocus.focus() == mine)
        linkFocus.setFocus(std::nullopt);
}

void ItemRowView::setDropTarget(bool target) {
    if (target == dropTarget_) return;
    dropTarget_ = target;
    applyBackground();
}

void ItemRowView::setOffersForce(bool offers, bool animated) {
    offersForce_ = offers;
    offerFade_.stop();
    // Any running fade stops and its opacity effect goes first, so an earlier fade never leaves
    // the offer half transparent.
    forceOffer_->setGraphicsEffect(nullptr);
    applyControl();
    // applyControl above has just made the offer visible; only then is there something to fade in.
    if (offers && animated && forceOffer_->isVisible() && !reducesMotion()) {
        auto* fade = new QGraphicsOpacityEffect(forceOffer_);
        fade->setOpacity(0);
        forceOffer_->setGraphicsEffect(fade);
        // The fade's earlier connections are dropped, since they hold an effect that
        // setGraphicsEffect has already deleted.
        disconnect(&offerFade_, nullptr, this, nullptr);
        connect(&offerFade_, &TimelineAnimation::valueChanged, this, [fade](double value) { fade->setOpacity(value); });
        // At the end the effect is removed, leaving the offer drawn plainly at full opacity.
        connect(&offerFade_, &TimelineAnimation::finished, this, [this] { forceOffer_->setGraphicsEffect(nullptr); });
        offerFade_.start();
    }
}

// Acts only when the row passes into or out of the stopping phase, so updates during a stop do not
// restart the delay. Each such passage hides the offer and cancels any pending wait, and entering
// stopping starts a new wait.
void ItemRowView::restartForceOffer() {
    bool stopping = row_.phase.kind() == AppModel::Phase::Kind::stopping;
    if (offerWasStopping_ == stopping) return;
    offerWasStopping_ = stopping;
    if (offerWait_) offerWait_->cancel();
    offerWait_.reset();
    setOffersForce(false, false);
    if (!stopping) return;
    offerWait_ = std::make_shared<Cancellation>();
    offerForceLater(QPointer<ItemRowView>(this), offerWait_, model_.clock());
}

QCoro::Task<> ItemRowView::offerForceLater(QPointer<ItemRowView> row, std::shared_ptr<Cancellation> cancellation,
                                           std::shared_ptr<ModelClock> clock) {
    auto pause = clock->pause(forceOfferDelay, cancellation);
    co_await pause;
    if (cancellation->isCancelled() || !row) co_return;
    // After the delay, the offer is shown with a fade while the row is still stopping.
    row->setOffersForce(true, true);
}

// The drag carries the item id as plain text.
std::unique_ptr<QMimeData> ItemRowView::dragData() const {
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(row_.item.id));
    return data;
}

QDrag* ItemRowView::makeDrag() {
    auto* drag = new QDrag(this);
    // Ownership of the mime data passes to the QDrag.
    drag->setMimeData(dragData().release());
    DragPreview preview(row_, glyphPhase(), detailText(), context_.environment());
    preview.setPalette(palette());
    preview.setFont(font());
    drag->setPixmap(preview.image(devicePixelRatioF()));
    // The card sits 8 points inside the image; the pointer keeps its place on the row.
    drag->setHotSpot(pressPosition_ + QPoint(8, 8));
    return drag;
}

int ItemRowView::shownWidth() const {
    // Before its container has placed it, the row will take the container's width.
    if (testAttribute(Qt::WA_Resized) || !parentWidget()) return width();
    return parentWidget()->contentsRect().width();
}

// The height follows the width the row has or will get, through RowColumn, so wrapped panel text
// gets its room.
QSize ItemRowView::sizeHint() const {
    return QSize(layout()->sizeHint().width(), static_cast<RowColumn*>(layout())->neededHeight(shownWidth()));
}

void ItemRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapped parts of the panel need another height at another width.
    if (event->size().width() != event->oldSize().width()) updateGeometry();
}

void ItemRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Draws the fill that applyBackground chose; child widgets draw on top of it.
    background_->paint(painter, rect());
}

void ItemRowView::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void ItemRowView::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ItemRowView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    // Kept for the drag threshold, the drag hot spot and the release test.
    pressPosition_ = event->position().toPoint();
    event->accept();
}

void ItemRowView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    // Below the platform's drag distance, measured as a Manhattan length, the press is still a
    // click.
    if ((event->position().toPoint() - pressPosition_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared so that the release after the drag does not also toggle expansion.
    pressed_ = false;
    QPointer<QDrag> drag = makeDrag();
    // exec returns only when the drag ends; copy is the default among the two actions offered.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void ItemRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    // Expansion toggles only for a press that began on the main line and a release still inside
    // the row, so clicks in the panels below do not fold it.
    if (mainLine_->geometry().contains(pressPosition_) && rect().contains(event->position().toPoint()))
        toggleExpansion();
}

// Builds a new menu for each request, from the row as it is now; the menu is deleted when it
// closes.
void ItemRowView::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new ItemContextMenu(row_, context_, this);
    // The menu takes the pointer from the row.
    connect(menu, &QMenu::aboutToShow, this, [this] { setHovering(false); });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Colours taken from the palette (session mark, red forcing tint, background tints) are recomputed
// on a palette change.
void ItemRowView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        applyMarks();
        applyControl();
        applyBackground();
    }
    QWidget::changeEvent(event);
}

bool ItemRowView::event(QEvent* event) {
    if (event->type() == QEvent::Show) {
        // Shown again, the uptime is brought up to date and follows the clock.
        applyTime();
        followUptime();
    } else if (event->type() == QEvent::Hide) {
        // Hidden (the popover closed, the section folded), the row is no longer under the pointer and its uptime
        // waits for no one.
        setHovering(false);
        followUptime();
    }
    return QWidget::event(event);
}

} // namespace ruvo
