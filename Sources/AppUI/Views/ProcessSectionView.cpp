/*
 * Builds one category section of the process list: a header strip holding the collapsible title
 * and two bulk buttons, above an ItemRowList body that the CollapsibleSection base can fold away.
 * setSection replaces the held section only when it differs, then reruns applyHeader (title,
 * summary, buttons) and applyRows. The buttons' opacity comes from an AnimatedValue that
 * hoverChanged drives to 1 or 0. applyButtons runs on each of its steps, when it settles, on
 * palette changes and when the environment's forcing flag flips, so the stop button's look and
 * both buttons' visibility follow that state. Clicks go to the model's startAll or stopAll for the
 * section's category.
 */
#include "AppUI/Views/ProcessSectionView.h"

#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Views/CollapsibleTitle.h"
#include "AppUI/Views/ItemRowList.h"
#include "AppUI/Views/ItemRowView.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/SectionHeader.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "DesktopKit/UiText.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace ruvo {
namespace {

// Point size of the bulk buttons' label font.
constexpr double bulkTextSize = 10.5;
constexpr double bulkSymbolSize = 8; // the small image scale of a 10.5-pixel label

} // namespace

ProcessSectionView::ProcessSectionView(AppModel::Section section, ViewContext& context, QWidget* parent)
    : CollapsibleSection(context, section.id(), parent), section_(std::move(section)),
      buttonsOpacity_(context.timeline(), this) {
    // The object name carries the section id: an id "web" names the widget "section:web".
    setObjectName(QString::fromStdString("section:" + section_.id()));
    // Fixed vertically: the section takes the height its header and rows ask for and is never
    // stretched.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    auto* header = new SectionHeader(10);
    header->addLeading(title());
    QFont bulkFont = Look::font(*this, bulkTextSize, QFont::Medium);
    startButton_ = new PlainButton(uiText("Iniciar todos", model_.language()), bulkFont, PlainButton::Tone::secondary);
    startButton_->setObjectName("startAllButton");
    startButton_->setSymbol("play.fill", bulkSymbolSize, Symbols::Weight::medium);
    header->addTrailing(startButton_);
    // Left without a title here; applyButtons gives it its symbol, title, colour and tooltip,
    // which depend on forcing.
    stopButton_ = new PlainButton(QString(), bulkFont, PlainButton::Tone::secondary);
    stopButton_->setObjectName("stopAllButton");
    header->addTrailing(stopButton_);
    column->addWidget(header);

    rows_ = new ItemRowList(context_);
    rows_->setObjectName("sectionRows");
    rows_->setSpacing(1);
    // The rows become the foldable body, and the widget that setBody returns is what goes into the
    // column.
    column->addWidget(setBody(rows_));

    // Starts at 0 with no animation, so until the pointer first enters, neither button is present.
    buttonsOpacity_.moveTo(0, AnimatedValue::Motion::immediate);
    // Both a step and the settling reapply, so the buttons hide in the same pass in which the fade
    // reaches 0.
    connect(&buttonsOpacity_, &AnimatedValue::valueChanged, this, [this] { applyButtons(); });
    connect(&buttonsOpacity_, &AnimatedValue::settled, this, [this] { applyButtons(); });
    connect(&context_.environment(), &ViewEnvironment::isForcingChanged, this, &ProcessSectionView::applyButtons);
    connect(startButton_, &QAbstractButton::clicked, this, &ProcessSectionView::bulkStart);
    connect(stopButton_, &QAbstractButton::clicked, this, &ProcessSectionView::bulkStop);

    // Header before rows; both read section_, which is already set.
    applyHeader();
    applyRows();
}

QString ProcessSectionView::summary(int count, int running, Language language) {
    // With nothing running the summary is the bare count: 3 rows and 0 running give "3", while 3
    // rows with 1 running pass "3" and "1" to the format.
    if (running == 0) return QString::number(count);
    return QString::fromStdString(
        Localization::format("%lld · %lld rodando", language, {std::to_string(count), std::to_string(running)}));
}

bool ProcessSectionView::canStart() const {
    // True only for a row that is stopped and whose item can start; an empty section gives false
    // and hides the start button.
    return std::any_of(section_.rows.begin(), section_.rows.end(), [](const AppModel::Row& row) {
        return row.phase.kind() == AppModel::Phase::Kind::stopped && row.item.canStart();
    });
}

bool ProcessSectionView::canStop() const {
    // Only the running phase counts; an empty section gives false and hides the stop button.
    return std::any_of(section_.rows.begin(), section_.rows.end(),
                       [](const AppModel::Row& row) { return row.phase.kind() == AppModel::Phase::Kind::running; });
}

QString ProcessSectionView::summary() const {
    // Counted with each row's isRunning(), then shown beside the total row count.
    int running = int(std::count_if(section_.rows.begin(), section_.rows.end(),
                                    [](const AppModel::Row& row) { return row.isRunning(); }));
    return summary(int(section_.rows.size()), running, model_.language());
}

ItemRowView* ProcessSectionView::rowView(const std::string& id) const { return rows_->rowView(id); }

void ProcessSectionView::setSection(AppModel::Section section) {
    // An equal section changes nothing, so the title, buttons and rows are left as they are.
    if (section == section_) return;
    section_ = std::move(section);
    applyHeader();
    applyRows();
}

void ProcessSectionView::applyHeader() {
    title()->setTitle(QString::fromStdString(CategoryStyle::of(section_.category, model_.language()).title));
    title()->setSummary(summary());
    applyButtons();
}

void ProcessSectionView::applyButtons() {
    Language language = model_.language();
    // Forcing swaps the stop button to its red forcing look with no tooltip; otherwise it takes
    // the plain look, the palette's colour and a tooltip.
    if (context_.environment().isForcing()) {
        stopButton_->setSymbol("xmark.octagon.fill", bulkSymbolSize, Symbols::Weight::medium);
        stopButton_->setTitle(uiText("Forçar todos", language));
        stopButton_->setColour(Look::red(palette()));
        stopButton_->setToolTip(QString());
    } else {
        stopButton_->setSymbol("stop.fill", bulkSymbolSize, Symbols::Weight::medium);
        stopButton_->setTitle(uiText("Parar todos", language));
        stopButton_->setColour(std::nullopt);
        stopButton_->setToolTip(uiText("Segure ⌥ para forçar o encerramento", language));
    }
    // Shown while hovered and while fading out; each only when it has something to do.
    double opacity = buttonsOpacity_.value();
    // On entering, isHovering is already true while the opacity is still 0, so the buttons appear
    // at once and fade in; on leaving they stay until the opacity falls back to 0.
    bool present = isHovering() || opacity > 0;
    startButton_->setOpacity(opacity);
    stopButton_->setOpacity(opacity);
    startButton_->setVisible(present && canStart());
    stopButton_->setVisible(present && canStop());
}

void ProcessSectionView::hoverChanged(bool animated) {
    // Animated hovers fade with the highlight motion; otherwise the value jumps straight to its
    // target.
    buttonsOpacity_.moveTo(isHovering() ? 1 : 0,
                           animated ? AnimatedValue::Motion::highlight : AnimatedValue::Motion::immediate);
    // Applied at once, so visibility follows the new hover state in this call rather than waiting
    // for the next animation step.
    applyButtons();
}

bool ProcessSectionView::event(QEvent* event) {
    // The forcing colour is taken from the palette, so a palette change redraws the stop button
    // before the base handles the event.
    if (event->type() == QEvent::PaletteChange) applyButtons();
    return CollapsibleSection::event(event);
}

void ProcessSectionView::applyRows() { rows_->setRows(section_.rows); }

void ProcessSectionView::bulkStart() {
    // Started and left to run: the rows follow the model as the items change.
    model_.startAll(section_.category);
}

// The forcing flag is read at click time, so the stop that is sent matches the look the button
// showed.
void ProcessSectionView::bulkStop() { model_.stopAll(section_.category, context_.environment().isForcing()); }

} // namespace ruvo
