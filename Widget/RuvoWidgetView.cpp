/*
 * Builds the widget's whole content for one entry, and builds it again from scratch on every
 * change. `setEntry` stores the entry and calls `rebuild`. `rebuild` first notes what the old
 * content showed (keyed texts, symbols, button symbols and row keys) and discards it. It then lays
 * out new content by app status and family, and hands the old values to the new parts so they
 * animate their changes and unseen rows fade in. Each start/stop button gets a press guard that
 * consults `buttonPlaces_` with the button's key and place. `recordButtonPlaces` supplies those
 * places once the view is laid out. Row signals are forwarded through this view's own signals.
 */
#include "Widget/RuvoWidgetView.h"

#include "DesktopKit/ColumnDivider.h"
#include "DesktopKit/UiText.h"
#include "Widget/GroupRow.h"
#include "Widget/ItemRow.h"
#include "Widget/RuvoMarkView.h"
#include "Widget/SessionRow.h"
#include "Widget/ToggleButton.h"
#include "Widget/WidgetGlass.h"
#include "Widget/WidgetLocalization.h"
#include "Widget/WidgetLook.h"
#include "Widget/WidgetMotion.h"
#include "Widget/WidgetSymbol.h"
#include "Widget/WidgetText.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ruvo {
namespace {

// A thin white line between columns, whatever the palette.
QWidget* divider() {
    auto* line = new ColumnDivider(0.15);
    line->setColour(Qt::white);
    // Clicks pass through the line to whatever lies beneath it.
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}

// A vertical layout with no margins, meant to be nested inside another layout.
QVBoxLayout* column(int spacing) {
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

// The action of a command still pending for this id, or nullopt when none is; the row constructors
// receive it as is.
std::optional<WidgetCommand::Action> pendingFor(const Entry& entry, const std::string& id) {
    auto found = entry.pending.find(id);
    if (found == entry.pending.end()) return std::nullopt;
    return found->second;
}

// The rows shown, each by what it shows.
std::vector<std::pair<std::string, QWidget*>> rowsOf(const QWidget& content) {
    // Items and sessions get "item:" and "session:" prefixes so that the two kinds never share a
    // key; group ids are used as they stand.
    std::vector<std::pair<std::string, QWidget*>> rows;
    for (auto* row : content.findChildren<ItemRow*>()) rows.emplace_back("item:" + row->item().id, row);
    for (auto* row : content.findChildren<GroupRow*>()) rows.emplace_back(row->group().id, row);
    for (auto* row : content.findChildren<SessionRow*>()) rows.emplace_back("session:" + row->session().id, row);
    return rows;
}

// The start/stop buttons shown, each by its row's id and what a click on it asks for: a button that
// comes to ask the opposite is a new one under the pointer as well.
std::vector<std::pair<QString, ToggleButton*>> buttonsOf(const QWidget& content) {
    // Only item and group rows carry buttons; session rows have none.
    std::vector<std::pair<QString, ToggleButton*>> buttons;
    auto key = [](const std::string& row, const ToggleButton& button) {
        // The suffix comes from the published state, so "item:abc start" becomes "item:abc stop"
        // when the item starts, and `buttonPlaces_` sees a different key.
        return QString::fromStdString(row) + (button.isRunning() ? QStringLiteral(" stop") : QStringLiteral(" start"));
    };
    for (auto* row : content.findChildren<ItemRow*>())
        buttons.emplace_back(key("item:" + row->item().id, row->button()), &row->button());
    for (auto* row : content.findChildren<GroupRow*>())
        buttons.emplace_back(key(row->group().id, row->button()), &row->button());
    return buttons;
}

// The child's rectangle in the view's coordinates; the view must be an ancestor of the child.
QRect placeIn(const QWidget& view, const QWidget& child) { return {child.mapTo(&view, QPoint(0, 0)), child.size()}; }

} // namespace

RuvoWidgetView::RuvoWidgetView(WidgetFamily family, QWidget* parent)
    : QWidget(parent), family_(family), language_(widgetLanguage(entry_.snapshot)) {
    setFixedSize(WidgetFamilies::size(family).toSize());
    setPalette(WidgetLook::palette());
    // With rounded corners the glass leaves the corners unpainted, so Qt must not treat this
    // widget as covering its whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The first build has no old content, so nothing animates from a previous value and every row
    // counts as new.
    rebuild();
}

QUrl RuvoWidgetView::openLink() { return QUrl(QStringLiteral("ruvo://open")); }

void RuvoWidgetView::setEntry(const Entry& entry) {
    // The host hands the same entry again after a reload that changed nothing.
    if (entry == entry_ && content_) return;
    // A new copy, not one assigned over the old: that would keep room for every item the old one had.
    entry_ = Entry(entry);
    // Recomputed before `rebuild`, since every text built there is translated with it.
    language_ = widgetLanguage(entry_.snapshot);
    rebuild();
}

void RuvoWidgetView::setNow(Date now) {
    now_ = now;
    // Only the item rows show times, and they are updated in place without a rebuild; the stored
    // value also feeds rows built by later rebuilds through `now()`.
    for (auto* row : findChildren<ItemRow*>()) row->setNow(now);
}

// Until the first `setNow` call, times count from the entry's own date.
Date RuvoWidgetView::now() const { return now_.value_or(entry_.date); }

WidgetLayout RuvoWidgetView::widgetLayout() const { return {entry_.snapshot, family_, entry_.sortOrder}; }

int RuvoWidgetView::runningCount() const {
    const auto& items = entry_.snapshot.items;
    // Counts every item in the snapshot, including those the family's layout leaves out.
    return int(std::count_if(items.begin(), items.end(), [](const WidgetItem& item) { return item.isRunning; }));
}

void RuvoWidgetView::rebuild() {
    // What the parts that animate their changes showed, by their keys.
    std::map<QString, QString> texts;
    std::map<QString, WidgetSymbol::Style> symbols;
    std::map<QString, std::string> buttons;
    std::set<std::string> rows;
    if (content_) {
        for (const auto& row : rowsOf(*content_)) rows.insert(row.first);
        for (auto* text : content_->findChildren<WidgetText*>())
            if (auto key = text->property(WidgetMotion::keyProperty).toString(); !key.isEmpty())
                texts[key] = text->text();
        for (auto* symbol : content_->findChildren<WidgetSymbol*>())
            if (auto key = symbol->property(WidgetMotion::keyProperty).toString(); !key.isEmpty())
                symbols[key] = symbol->style();
        // Keyed by id alone, so a button whose state flipped still finds its old symbol and
        // animates the swap.
        for (auto* button : content_->findChildren<ToggleButton*>()) buttons[button->id()] = button->symbol();
    }
    if (content_) {
        // Out of the view at once, deleted later: the pressed button whose release led here may be inside.
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    // The content sits inside a 12-point margin on every side; a 300-wide view gives content 276
    // wide, starting at (12, 12).
    content_ = new QWidget(this);
    content_->setGeometry(rect().adjusted(contentMargin, contentMargin, -contentMargin, -contentMargin));
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    const auto& snapshot = entry_.snapshot;
    switch (entry_.appStatus) {
    case SharedStore::AppStatus::running:
        // Groups are not checked here: a running app with no items and no sessions shows the empty
        // message.
        if (snapshot.items.empty() && snapshot.sessions.empty()) {
            fillMessage(*stack, "Nada rodando", nullptr);
        } else {
            stack->addWidget(header());
            const WidgetLayout layout = widgetLayout();
            switch (family_) {
            case WidgetFamily::small: fillSmall(*stack, layout); break;
            case WidgetFamily::medium: fillMedium(*stack, layout); break;
            case WidgetFamily::extraLarge: fillExtraLarge(*stack, layout); break;
            // Any family not listed above gets the large layout.
            case WidgetFamily::large:
            default: fillLarge(*stack, layout); break;
            }
        }
        break;
    case SharedStore::AppStatus::notRunning: fillMessage(*stack, "Ruvo está fechado", "Toque para abrir"); break;
    case SharedStore::AppStatus::noAccess: fillMessage(*stack, "Sem acesso aos dados", "Reinstale o Ruvo"); break;
    }
    // The pointing hand appears only when the whole view is a link, matching the check in
    // `mousePressEvent`.
    setCursor(entry_.appStatus == SharedStore::AppStatus::notRunning ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The content is created under a view that may already be visible, and such a child stays
    // hidden until shown.
    content_->show();
    for (auto* text : content_->findChildren<WidgetText*>())
        if (auto found = texts.find(text->property(WidgetMotion::keyProperty).toString()); found != texts.end())
            text->changeFrom(found->second);
    for (auto* symbol : content_->findChildren<WidgetSymbol*>())
        if (auto found = symbols.find(symbol->property(WidgetMotion::keyProperty).toString()); found != symbols.end())
            symbol->replaceFrom(found->second);
    for (auto* button : content_->findChildren<ToggleButton*>())
        if (auto found = buttons.find(button->id()); found != buttons.end()) button->replaceFrom(found->second);
    for (const auto& [key, row] : rowsOf(*content_))
        if (!rows.contains(key)) WidgetMotion::fadeIn(*row);
    for (const auto& [key, button] : buttonsOf(*content_))
        button->setPressGuard([this, key, button] { return buttonPlaces_.takesPress(key, placeIn(*this, *button)); });
    // Laid out only once shown; a hidden view records its buttons when it is shown.
    if (isVisible()) recordButtonPlaces();
    // The glass's glows depend on the snapshot, so the background is repainted as well.
    update();
}

void RuvoWidgetView::recordButtonPlaces() {
    std::map<QString, QRect> places;
    if (content_)
        for (const auto& [key, button] : buttonsOf(*content_))
            if (button->isVisible()) places[key] = placeIn(*this, *button);
    buttonPlaces_.update(places);
}

void RuvoWidgetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A view rebuilt while hidden skipped recording in `rebuild`; its places are recorded here.
    recordButtonPlaces();
}

void RuvoWidgetView::fillMessage(QBoxLayout& stack, const char* title, const char* subtitle) {
    // Equal stretches above and below centre the mark and texts vertically.
    stack.addStretch(1);
    // Passed false, where the header passes whether any item runs.
    auto* mark = new RuvoMarkView(false, WidgetLook::tertiary(), language_);
    mark->setFixedSize(22, 22);
    stack.addWidget(mark, 0, Qt::AlignHCenter);
    auto* titleText = new WidgetText(uiText(title, language_), 12, QFont::Medium, WidgetLook::primary());
    titleText->setAlignment(Qt::AlignCenter);
    stack.addWidget(titleText);
    // A null subtitle leaves only the title, as in the empty "Nada rodando" state.
    if (subtitle) {
        auto* subtitleText = new WidgetText(uiText(subtitle, language_), 10, QFont::Normal, WidgetLook::secondary());
        subtitleText->setAlignment(Qt::AlignCenter);
        stack.addWidget(subtitleText);
    }
    stack.addStretch(1);
}

QWidget* RuvoWidgetView::header() {
    auto* header = new QWidget;
    auto* stack = new QHBoxLayout(header);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    const int running = runningCount();
    auto* mark = new RuvoMarkView(running > 0, WidgetLook::primary(), language_);
    mark->setFixedSize(12, 12);
    stack->addWidget(mark, 0, Qt::AlignVCenter);
    stack->addWidget(new WidgetText(uiText("Ruvo", language_), 11, QFont::DemiBold, WidgetLook::primary()), 0,
                     Qt::AlignVCenter);
    // Qt puts no spacing beside a spacer: the stack's own on both sides of the least 4.
    stack->addSpacing(5 + 4 + 5);
    stack->addStretch(1);
    // The singular has its own text; every other count is formatted, so 0 gives "0 rodando" and 3
    // gives "3 rodando".
    QString count =
        running == 1 ? uiText("1 rodando", language_) : uiFormat("%lld rodando", language_, {std::to_string(running)});
    auto* countText = new WidgetText(count, 10, QFont::Normal, WidgetLook::secondary());
    // This key lets `rebuild` animate the count's change from the old header to the new.
    countText->setProperty(WidgetMotion::keyProperty, QStringLiteral("count"));
    countText->setObjectName(QStringLiteral("runningCount"));
    stack->addWidget(countText, 0, Qt::AlignVCenter);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return header;
}

QWidget* RuvoWidgetView::section(const char* title) {
    auto* text = new WidgetText(uiText(title, language_), 9.5, QFont::DemiBold, WidgetLook::tertiary());
    // The padding above.
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    // 3 points of padding above the title, none elsewhere.
    stack->setContentsMargins(0, 3, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(text);
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return holder;
}

QWidget* RuvoWidgetView::itemRow(const WidgetItem& item, bool compact) {
    // The row gets the pending action for its item id and the current relative-time origin.
    auto* row = new ItemRow(item, pendingFor(entry_, item.id), compact, language_, now());
    // Signal-to-signal connection: the row's request goes out as this view's own signal.
    connect(row, &ItemRow::toggleRequested, this, &RuvoWidgetView::toggleRequested);
    return row;
}

QWidget* RuvoWidgetView::groupRow(const WidgetGroup& group, bool compact) {
    // Groups get no time origin; their pending action is looked up by group id.
    auto* row = new GroupRow(group, pendingFor(entry_, group.id), compact, language_);
    connect(row, &GroupRow::toggleRequested, this, &RuvoWidgetView::toggleRequested);
    return row;
}

QWidget* RuvoWidgetView::sessionRow(const WidgetSession& session, bool compact) {
    // Session rows have no pending state and no button; a click leads to a link instead.
    auto* row = new SessionRow(session, compact, language_);
    connect(row, &SessionRow::linkRequested, this, &RuvoWidgetView::linkRequested);
    return row;
}

void RuvoWidgetView::fillSmall(QBoxLayout& stack, const WidgetLayout& layout) {
    // One column of compact rows without section titles: sessions, then groups, then items, with
    // the stretch pushing them to the top.
    for (const auto& session : layout.sessions) stack.addWidget(sessionRow(session, true));
    for (const auto& group : layout.groups) stack.addWidget(groupRow(group, true));
    for (const auto& item : layout.items) stack.addWidget(itemRow(item, true));
    stack.addStretch(1);
}

void RuvoWidgetView::fillMedium(QBoxLayout& stack, const WidgetLayout& layout) {
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(10);
    auto* rows = column(5);
    for (const auto& group : layout.groups) rows->addWidget(groupRow(group, false));
    for (const auto& item : layout.items) rows->addWidget(itemRow(item, false));
    rows->addStretch(1);
    // Stretch 1 lets the group and item column take all width left beside the fixed session
    // column.
    columns->addLayout(rows, 1);
    // The divider and the 112-wide session column appear only when there are sessions.
    if (!layout.sessions.empty()) {
        columns->addWidget(divider());
        auto* sessions = new QWidget;
        sessions->setFixedWidth(112);
        auto* sessionStack = column(7);
        sessions->setLayout(sessionStack);
        for (const auto& session : layout.sessions) sessionStack->addWidget(sessionRow(session, false));
        sessionStack->addStretch(1);
        columns->addWidget(sessions, 0);
    }
    stack.addLayout(columns);
    stack.addStretch(1);
}

void RuvoWidgetView::fillLarge(QBoxLayout& stack, const WidgetLayout& layout) {
    // Each section title appears only above a list that has rows.
    if (!layout.sessions.empty()) {
        stack.addWidget(section("Claude"));
        for (const auto& session : layout.sessions) stack.addWidget(sessionRow(session, false));
    }
    if (!layout.groups.empty()) {
        stack.addWidget(section("Grupos"));
        for (const auto& group : layout.groups) stack.addWidget(groupRow(group, false));
    }
    if (!layout.items.empty()) {
        stack.addWidget(section("Itens"));
        for (const auto& item : layout.items) stack.addWidget(itemRow(item, false));
    }
    stack.addStretch(1);
}

void RuvoWidgetView::fillExtraLarge(QBoxLayout& stack, const WidgetLayout& layout) {
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(14);
    // The left column appears only when there are sessions or groups; otherwise items use the full
    // width.
    if (!layout.sessions.empty() || !layout.groups.empty()) {
        auto* left = new QWidget;
        // Needs the content geometry that `rebuild` set before calling this; a 300-wide content
        // gives (300 - 29) × 0.55 = 149.05, so 149.
        const double width = (content_->width() - 29) * 0.55;
        left->setFixedWidth(int(width));
        auto* leftStack = column(6);
        left->setLayout(leftStack);
        if (!layout.sessions.empty()) {
            leftStack->addWidget(section("Claude"));
            for (const auto& session : layout.sessions) leftStack->addWidget(sessionRow(session, false));
        }
        if (!layout.groups.empty()) {
            leftStack->addWidget(section("Grupos"));
            for (const auto& group : layout.groups) leftStack->addWidget(groupRow(group, false));
        }
        leftStack->addStretch(1);
        columns->addWidget(left, 0);
        columns->addWidget(divider());
    }
    if (!layout.items.empty()) {
        auto* right = column(6);
        right->addWidget(section("Itens"));
        auto* itemColumns = new QHBoxLayout;
        itemColumns->setContentsMargins(0, 0, 0, 0);
        itemColumns->setSpacing(14);
        constexpr size_t run = 7;
        // Items are split into columns of seven: 16 items give columns holding items 0–6, 7–13 and
        // 14–15, each with stretch 1 so they share the width equally.
        for (size_t start = 0; start < layout.items.size(); start += run) {
            auto* itemColumn = column(6);
            for (size_t i = start; i < std::min(start + run, layout.items.size()); ++i) {
                itemColumn->addWidget(itemRow(layout.items[i], false));
            }
            itemColumn->addStretch(1);
            itemColumns->addLayout(itemColumn, 1);
        }
        right->addLayout(itemColumns, 1);
        columns->addLayout(right, 1);
    } else {
        // Without items, the stretch keeps the left column at the left edge.
        columns->addStretch(1);
    }
    stack.addLayout(columns);
    stack.addStretch(1);
}

void RuvoWidgetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Corners are rounded only when the top-level window has a translucent background.
    const bool rounded = window()->testAttribute(Qt::WA_TranslucentBackground);
    WidgetGlass{WidgetGlass::glowsFor(entry_.snapshot)}.paint(painter, QRectF(rect()), rounded ? cornerRadius : 0);
}

void RuvoWidgetView::mousePressEvent(QMouseEvent* event) {
    // Only the closed application's widget is a link as a whole.
    if (entry_.appStatus != SharedStore::AppStatus::notRunning) {
        // Ignored presses go on to the parent.
        event->ignore();
        return;
    }
    click_.press(*event);
}

void RuvoWidgetView::mouseReleaseEvent(QMouseEvent* event) {
    // The status is checked again because a new entry may have arrived between press and release.
    if (click_.release(*event, rect()) && entry_.appStatus == SharedStore::AppStatus::notRunning) {
        emit linkRequested(openLink());
    }
}

} // namespace ruvo
