/*
 * Shows one item's details as label and value fact rows, followed by a line of action buttons.
 * setRow stores the row and the usage sample and rebuilds only when either one differs. applyTime
 * rebuilds with the stored values so that time-based facts such as the uptime move on. apply gets
 * its facts and buttons from the static functions, reconciles them into widgets keyed by label and
 * by button, sizes all labels to one column, and invalidates the layout only when rows or buttons
 * appear or disappear. The command fact is drawn by CommandText, which wraps the command to at
 * most three lines and keeps its own selection.
 */
#include "AppUI/Views/ItemDetailView.h"

#include "AppUI/Support/DesktopActions.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/ViewContext.h"
#include "Base/Format.h"
#include "DesktopKit/UiText.h"
#include "ProcessCore/Model/PathTail.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// This is the maximum number of lines the command is drawn in; the last of them is cut with an
// ellipsis if text remains.
constexpr int commandLineLimit = 3;

// The separator goes only between words, so an empty list gives an empty string. For example,
// {"npm","run","dev"} joined with " " gives "npm run dev".
std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += separator;
        out += word;
    }
    return out;
}

// The command as plain text in at most three lines, wrapped at word boundaries (or inside a word too long
// for a line), the last line cut with an ellipsis when more would follow. Wrapping and the cut are only how
// it is drawn: what the mouse or the keyboard selects, and what is copied, are the command's own characters.
class CommandText : public QWidget {
public:
    explicit CommandText(const QString& text) : text_(text) {
        // Ignored width lets the layout give the command any width, and its height is then derived
        // from that width.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumWidth(20);
        setFocusPolicy(Qt::ClickFocus);
        setCursor(Qt::IBeamCursor);
    }

    QString text() const { return text_; }
    // Another command: what was selected in the old one goes with it.
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        // The selection is reset so that its indexes cannot point past the end of a shorter new
        // text.
        anchor_ = cursor_ = 0;
        selecting_ = false;
        updateGeometry();
        update();
    }
    QString selectedText() const {
        // The anchor and cursor can be in either order. For example, anchor 7 and cursor 3 select
        // mid(3, 4).
        auto [from, to] = std::minmax(anchor_, cursor_);
        return text_.mid(from, to - from);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The height is one line spacing per drawn line. For example, 3 lines at a spacing of 15.5
        // give ceil(46.5), which is 47.
        return int(std::ceil(QFontMetricsF(font()).lineSpacing() * double(lines(width).size())));
    }
    QSize sizeHint() const override {
        QFontMetricsF metrics(font());
        // The preferred width is the whole command on one line. Before the widget has a width, the
        // height is measured as if it were 300 wide.
        return QSize(int(std::ceil(metrics.horizontalAdvance(text_))), heightForWidth(width() > 0 ? width() : 300));
    }
    QSize minimumSizeHint() const override { return QSize(20, int(std::ceil(QFontMetricsF(font()).height()))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        QFontMetricsF metrics(font());
        const double spacing = metrics.lineSpacing();
        auto [from, to] = std::minmax(anchor_, cursor_);
        QColor selection = palette().color(QPalette::Highlight);
        selection.setAlphaF(0.35f);
        double top = 0;
        for (const Line& line : lines(width())) {
            // The selection is clipped to this line's characters. For example, a selection of 5 to
            // 20 on a line that starts at 12 with length 10 paints 12 to 20.
            int start = std::max(from, line.start), end = std::min(to, line.start + line.length);
            if (start < end) {
                double left = xOf(line, start), right = xOf(line, end);
                painter.fillRect(QRectF(left, top, right - left, spacing), selection);
            }
            painter.setPen(Look::secondary(palette()));
            painter.drawText(QPointF(0, top + metrics.ascent()), line.shown);
            top += spacing;
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        // A press sets both ends to the same place, which leaves an empty selection until the
        // pointer moves.
        anchor_ = cursor_ = positionAt(event->position());
        selecting_ = true;
        update();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A drag extends the selection only while a press that began here is still held with the
        // left button.
        if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
        cursor_ = positionAt(event->position());
        update();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !selecting_) return QWidget::mouseReleaseEvent(event);
        selecting_ = false;
        offerSelection();
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
        // The word under the pointer: a stretch between spaces.
        int at = std::min(positionAt(event->position()), int(text_.size()));
        // For example, in "npm run dev" a double-click at place 5 scans back to 4 and forward to
        // 7, which selects "run".
        int start = at, end = at;
        while (start > 0 && !text_[start - 1].isSpace()) --start;
        while (end < text_.size() && !text_[end].isSpace()) ++end;
        anchor_ = start;
        cursor_ = end;
        selecting_ = false;
        offerSelection();
        update();
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::SelectAll)) {
            anchor_ = 0;
            cursor_ = int(text_.size());
            offerSelection();
            update();
        } else if (event->matches(QKeySequence::Copy)) {
            // Copy with an empty selection leaves the clipboard untouched.
            if (anchor_ != cursor_)
                if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(selectedText());
        } else {
            return QWidget::keyPressEvent(event);
        }
        event->accept();
    }
    bool event(QEvent* event) override {
        // The copy and select-all keys belong to the text while it has the keyboard.
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
                event->accept();
                return true;
            }
        }
        // A new font changes line heights and widths, so the layout must ask for the size again.
        if (event->type() == QEvent::FontChange) updateGeometry();
        return QWidget::event(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        // Another part took the keyboard: the selection ends, as in any text.
        if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
            anchor_ = cursor_ = 0;
            update();
        }
        QWidget::focusOutEvent(event);
    }

private:
    // One drawn line: where its characters start in the text, how many it stands for, and what is drawn
    // (the last line's characters up to the ellipsis when it is cut).
    struct Line {
        int start;
        // For a cut line, length also counts the characters hidden by the ellipsis, so it can
        // exceed what is drawn.
        int length;
        QString shown;
        bool cut;
    };

    std::vector<Line> lines(int width) const {
        // With no width yet, or with empty text, everything is one uncut line and no layout is
        // done.
        if (width <= 0 || text_.isEmpty()) return {{0, int(text_.size()), text_, false}};
        QFontMetricsF metrics(font());
        QTextLayout layout(text_, font());
        QTextOption option;
        // Lines break at spaces where possible, and inside a word only when that word is wider
        // than the line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        std::vector<Line> out;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            int start = line.textStart();
            // Once two lines exist, the third takes all the remaining text instead of being laid
            // out by QTextLayout.
            if (int(out.size()) == commandLineLimit - 1) {
                // The last allowed line takes the rest, cut at its end.
                QString rest = text_.mid(start);
                QString shown = metrics.elidedText(rest, Qt::ElideRight, width);
                // The line is marked cut only when elision actually shortened the rest. Its length
                // stays the full remainder, so every position maps to some line.
                out.push_back({start, int(rest.size()), shown, shown != rest});
                break;
            }
            // Lines before the last keep exactly the characters QTextLayout gave them.
            out.push_back({start, line.textLength(), text_.mid(start, line.textLength()), false});
        }
        layout.endLayout();
        return out;
    }

    // The characters of a line that are drawn as themselves.
    static QString visible(const Line& line) { return line.cut ? line.shown.chopped(1) : line.shown; }

    // Where the place before the character at `position` of the text is drawn on `line`; the characters
    // hidden by the ellipsis all stand after it.
    double xOf(const Line& line, int position) const {
        QFontMetricsF metrics(font());
        QString drawn = visible(line);
        // For example, a cut line starting at 40 that draws "abc…" places position 50 (offset 10
        // past 3) at the end of the ellipsis.
        int offset = position - line.start;
        if (offset > drawn.size()) return metrics.horizontalAdvance(line.shown);
        return metrics.horizontalAdvance(drawn.left(offset));
    }

    // The place in the text nearest to `point`: above the first line is the start, below the last the end.
    int positionAt(QPointF point) const {
        const auto shown = lines(width());
        const double spacing = QFontMetricsF(font()).lineSpacing();
        if (point.y() < 0) return 0;
        auto index = std::size_t(point.y() / spacing);
        if (index >= shown.size()) return int(text_.size());
        const Line& line = shown[index];
        // The places of the line and their x, the last one after the ellipsis of a cut line.
        QString drawn = visible(line);
        // The search starts at the line's start, which sits at x 0, so a point left of the text
        // picks the start.
        int best = line.start;
        double bestDistance = std::abs(point.x());
        auto consider = [&](int position, double x) {
            if (double distance = std::abs(point.x() - x); distance < bestDistance) {
                best = position;
                bestDistance = distance;
            }
        };
        QFontMetricsF metrics(font());
        for (int offset = 1; offset <= drawn.size(); ++offset) {
            // Never between the two halves of one character.
            if (offset < drawn.size() && drawn[offset].isLowSurrogate()) continue;
            consider(line.start + offset, metrics.horizontalAdvance(drawn.left(offset)));
        }
        // On a cut line, the place after all hidden characters sits at the ellipsis's right edge.
        if (line.cut) consider(line.start + line.length, metrics.horizontalAdvance(line.shown));
        return best;
    }

    // A selection made on X11 is offered to other programs, as text selections are there.
    void offerSelection() {
        auto* clipboard = QGuiApplication::clipboard();
        // The selection is offered only when the platform supports a selection clipboard and
        // something is selected.
        if (clipboard && clipboard->supportsSelection() && anchor_ != cursor_)
            clipboard->setText(selectedText(), QClipboard::Selection);
    }

    QString text_;
    int anchor_ = 0;
    int cursor_ = 0;
    bool selecting_ = false;
};

} // namespace

// One fact: its label, right-aligned in the labels' column, and its value beside it.
class ItemDetailView::FactRow : public QWidget {
public:
    FactRow(const Fact& fact, const std::string& usageLabel, QWidget* owner) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        // The label's width is set later by apply, so that all labels share the widest one's
        // width.
        label = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::tertiary);
        label->setText(fact.label);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(label, 0, Qt::AlignTop);
        // The command gets the wrapping CommandText in the system fixed-width family at 10.5;
        // every other fact is one line.
        if (fact.kind == Fact::Kind::command) {
            auto* command = new CommandText(QString::fromStdString(fact.value));
            QFont mono = Look::font(*owner, 10.5);
            mono.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            mono.setStyleHint(QFont::Monospace);
            command->setFont(mono);
            value = command;
        } else {
            auto* text = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
            text->setText(fact.value);
            // A folder is cut at its start, so the end of the path stays readable.
            if (fact.kind == Fact::Kind::folder) text->setElideMode(Qt::ElideLeft);
            // The usage changes with every sample: its digits keep one width so that the line stays put.
            if (fact.label == usageLabel) text->setTabularDigits(true);
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            value = text;
        }
        row->addWidget(value, 1, Qt::AlignTop);
    }

    void setValue(const Fact& fact) {
        // The value widget's type was fixed at construction by the fact's kind, so the update
        // method is chosen by that type.
        if (auto* command = dynamic_cast<CommandText*>(value))
            command->setText(QString::fromStdString(fact.value));
        else
            static_cast<ViewTextLine*>(value)->setText(fact.value);
    }

    ViewTextLine* label;
    QWidget* value;
};

ItemDetailView::ItemDetailView(ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model()) {
    setObjectName("itemDetail");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    factsLayout_ = new QVBoxLayout;
    factsLayout_->setSpacing(3);
    // Fact rows are keyed by their localized label, so a fact whose label changes gets a new row.
    factRows_ = KeyedWidgets<std::string, FactRow>(factsLayout_);
    column->addLayout(factsLayout_);
    buttonLine_ = new QHBoxLayout;
    buttonLine_->setSpacing(12);
    buttonViews_ = KeyedWidgets<Button, PlainButton>(buttonLine_);
    buttonLine_->addStretch(1);
    column->addLayout(buttonLine_);
}

void ItemDetailView::setRow(const AppModel::Row& row, const std::optional<ResourceUsage>& usage) {
    // The first call always builds, because built_ starts out false. After that, an equal row and
    // equal usage cost nothing.
    if (built_ && row == row_ && usage == usage_) return;
    row_ = row;
    usage_ = usage;
    built_ = true;
    apply();
}

void ItemDetailView::applyTime() {
    // Before any row has been set there is nothing to show, so this does nothing.
    if (built_) apply();
}

std::string ItemDetailView::commandText(const DetectedItem& item) {
    // The detected command line is preferred, and the signature's command is used when it is
    // empty.
    return joined(item.commandLine.empty() ? item.signature.command : item.commandLine, " ");
}

std::string ItemDetailView::copyText(const DetectedItem& item) {
    // A launchable item copies its launch command string; any other item copies the joined command
    // shown in the panel.
    return item.launch ? item.launch->command : commandText(item);
}

// Facts come in a fixed order: command, folder, PID, port or ports, uptime, then usage. All but
// command and folder appear only while the item is running.
std::vector<ItemDetailView::Fact> ItemDetailView::facts(const AppModel::Row& row,
                                                        const std::optional<ResourceUsage>& usage, Date now,
                                                        const std::string& home, const DisplayLocale& locale) {
    const Language language = locale.language;
    const DetectedItem& item = row.item;
    const bool running = row.isRunning();
    auto text = [language](std::string_view key) { return Localization::text(key, language); };
    std::vector<Fact> out;
    out.push_back({text("Comando"), commandText(item), Fact::Kind::command});
    if (item.launch)
        out.push_back({text("Pasta"), homeAbbreviated(item.launch->workingDirectory, home), Fact::Kind::folder});
    if (running && item.root) {
        std::string pid = std::to_string(item.root->pid);
        // For example, pid 4120 with 3 member processes becomes "4120 · 3 processos".
        if (item.members.size() >= 2)
            pid = Localization::format("%@ · %lld processos", language, {pid, std::to_string(item.members.size())});
        out.push_back({text("PID"), pid});
    }
    if (running && !item.ports.empty()) {
        std::vector<std::string> ports;
        for (auto port : item.ports) ports.push_back(std::to_string(port));
        // The label is singular for one port and plural otherwise. For example, ports 3000 and
        // 3001 give "Portas" with "3000, 3001".
        out.push_back({text(item.ports.size() == 1 ? "Porta" : "Portas"), joined(ports, ", ")});
    }
    if (running) {
        // Uptime is left out whenever Format::uptime gives no value.
        if (auto uptime = Format::uptime(item.startDate, now, language)) out.push_back({text("Ativo há"), *uptime});
    }
    if (running) {
        // When no usage sample exists yet, the row still appears and shows a dash, so the row set
        // does not jump when the first sample arrives.
        std::string value = usage ? Localization::format("%@ · %@", language,
                                                         {Format::cpu(usage->cpuPercent, locale),
                                                          Format::memory(usage->residentBytes, locale)})
                                  : text("—");
        out.push_back({text("CPU · Mem"), value});
    }
    return out;
}

std::vector<ItemDetailView::Button> ItemDetailView::buttons(const AppModel::Row& row) {
    std::vector<Button> out;
    // Terminal appears only with a launch, browser only while running with ports, and copy always
    // appears.
    if (row.item.launch) out.push_back(Button::terminal);
    if (row.isRunning() && !row.item.ports.empty()) out.push_back(Button::browser);
    out.push_back(Button::copy);
    return out;
}

void ItemDetailView::perform(Button button) {
    switch (button) {
    case Button::terminal:
        if (row_.item.launch) DesktopActions::openTerminal(row_.item.launch->workingDirectory);
        break;
    case Button::browser:
        // The browser opens the first listed port.
        if (!row_.item.ports.empty()) DesktopActions::openBrowser(row_.item.ports.front());
        break;
    case Button::copy:
        if (auto* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(QString::fromStdString(copyText(row_.item)));
        }
        break;
    }
}

void ItemDetailView::apply() {
    const Language language = model_.language();
    // Time, home directory and locale are read fresh on every apply, which is what lets applyTime
    // refresh the uptime.
    const auto shown = facts(row_, usage_, context_.now(), context_.homeDirectory(), DisplayLocale::current(language));
    const std::string usageLabel = Localization::text("CPU · Mem", language);
    // A new sample changes values only: set in place, the panel is neither made nor measured again.
    bool changed = false;
    factRows_.reconcile(
        shown, [](const Fact& fact) { return fact.label; },
        [&](const Fact& fact) {
            changed = true;
            return new FactRow(fact, usageLabel, this);
        },
        [](FactRow& row, const Fact& fact) { row.setValue(fact); });
    // Removed rows are caught by count. For example, 6 facts shown before and 4 now creates no new
    // row, but 4 differs from 6, so the layout is marked changed.
    changed = changed || factsLayout_->count() != int(shownFacts_.size());
    shownFacts_ = shown;
    int labelWidth = 0;
    for (int line = 0; line < factsLayout_->count(); ++line) {
        auto* row = static_cast<FactRow*>(factsLayout_->itemAt(line)->widget());
        // Value widgets are named by position (value0, value1, and so on), so a name follows the
        // line rather than the fact.
        row->value->setObjectName(QString::fromStdString("value" + std::to_string(line)));
        labelWidth = std::max(labelWidth, row->label->sizeHint().width());
    }
    // The labels make one column as wide as the widest.
    for (int line = 0; line < factsLayout_->count(); ++line)
        static_cast<FactRow*>(factsLayout_->itemAt(line)->widget())->label->setFixedWidth(labelWidth);

    QFont detail = Look::font(font(), Look::TextStyle::detail);
    auto shownButtons = buttons(row_);
    changed = changed || shownButtons != shownButtons_;
    shownButtons_ = shownButtons;
    buttonViews_.reconcile(
        shownButtons, [](Button button) { return button; },
        [&](Button button) {
            struct ButtonLook {
                const char* name;
                std::string_view title;
                const char* symbol;
            };
            // The table is indexed by int(button), so its entries must follow the order of
            // Button's values: terminal, browser, copy.
            static constexpr ButtonLook looks[] = {{"terminal", "Terminal", "terminal"},
                                                   {"browser", "Navegador", "safari"},
                                                   {"copy", "Copiar", "doc.on.doc"}};
            const ButtonLook& look = looks[int(button)];
            auto* action = new PlainButton(uiText(look.title, language), detail, PlainButton::Tone::secondary);
            action->setObjectName(look.name);
            action->setSymbol(look.symbol);
            connect(action, &QAbstractButton::clicked, this, [this, button] { perform(button); });
            return action;
        },
        [](PlainButton&, Button) {});
    // When only values changed, the layout is not invalidated, so a new usage sample does not
    // remeasure the panel.
    if (!changed) return;
    // Filling the inner layouts leaves the outer one's measure stale until it is asked again.
    layout()->invalidate();
    updateGeometry();
}

} // namespace ruvo
