/*
 * Builds the expanded details of a Claude session: a column of facts (folder, activity, tokens,
 * linked process names) with the one action button, and, when subagents are present, a divider and
 * a column of subagent entries. apply() derives the facts and the action through
 * ClaudeSessionContent. When only texts changed, it updates the three value lines in place;
 * otherwise rebuild() replaces the whole content widget. The value pointers refer only to facts
 * present in the content built last.
 */
#include "AppUI/Views/ClaudeSessionDetails.h"

#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "DesktopKit/ColumnDivider.h"
#include "DesktopKit/UiText.h"
#include "Drawing/Symbols.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// The size handed to Look::font by every button and entry here.
constexpr double textSize = 11;

// A process name that opens its row: a dot, green while it runs, and the title as it stands.
class LinkedNameButton : public QAbstractButton {
public:
    LinkedNameButton(const AppModel::Row& row, QWidget* parent) : QAbstractButton(parent), running_(row.isRunning()) {
        setText(qtText(row.title));
        setAccessibleName(qtText(row.title));
        // A title's "&" is text, not a mnemonic: setText made one a shortcut of the button.
        setShortcut(QKeySequence());
        // The object name is the row's id behind a "linked:" prefix.
        setObjectName(qtText("linked:" + row.id()));
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    bool isRunning() const { return running_; }

    QSize sizeHint() const override {
        QFontMetricsF metrics(textFont());
        // 5 for the dot, a gap of 4, then the title: a title 60 wide asks for 69.
        return QSize(int(std::ceil(5 + 4 + metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())));
    }
    // Can shrink to 20 wide; the title then elides.
    QSize minimumSizeHint() const override { return QSize(20, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A green dot while the process runs; otherwise the secondary colour at 40% opacity.
        QColor dot = running_ ? Look::green(palette()) : Look::withOpacity(Look::secondary(palette()), 0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        // A 5×5 dot at the left edge, centred vertically; the text starts at 9, after the dot and
        // the gap.
        painter.drawEllipse(QRectF(0, height() / 2.0 - 2.5, 5, 5));
        painter.setFont(textFont());
        QColor colour = Look::secondary(palette());
        // While pressed, the title is drawn at 60% opacity.
        painter.setPen(isDown() ? Look::withOpacity(colour, 0.6) : colour);
        QRectF textRect(9, 0, width() - 9, height());
        QString shown = QFontMetricsF(textFont()).elidedText(text(), Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    QFont textFont() const { return Look::font(font(), textSize); }

    bool running_;
};

// A borderless button with a symbol and its title, kept at its ideal size.
class ActionButton : public QAbstractButton {
public:
    ActionButton(const std::string& title, std::string symbol, QWidget* parent)
        : QAbstractButton(parent), symbol_(std::move(symbol)) {
        setText(qtText(title));
        setObjectName("action");
        setFocusPolicy(Qt::NoFocus);
        // Fixed both ways, with a minimum equal to the hint, so the layout never squeezes it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    const std::string& symbol() const { return symbol_; }

    QSize sizeHint() const override {
        QFontMetricsF metrics(textFont());
        double icon = Symbols::boxSide(textSize);
        // Symbol box, a gap of 4, then the title; the height is the taller of the box and the
        // line.
        return QSize(int(std::ceil(icon + 4 + metrics.horizontalAdvance(text()))),
                     int(std::ceil(std::max(icon, metrics.height()))));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = Look::secondary(palette());
        if (isDown()) colour = Look::withOpacity(colour, 0.6);
        double icon = Symbols::boxSide(textSize);
        // The symbol is centred in its box at the left; the title follows without eliding.
        Symbols::paint(painter, symbol_, QPointF(icon / 2, height() / 2.0), textSize, colour);
        painter.setFont(textFont());
        painter.setPen(colour);
        painter.drawText(QRectF(icon + 4, 0, width() - icon - 4, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    QFont textFont() const { return Look::font(font(), textSize); }

    std::string symbol_;
};

// One running subagent: the Claude symbol, its description in at most two lines and its type.
class SubagentEntry : public QWidget {
public:
    SubagentEntry(const ClaudeSubagent& agent, Language language, QWidget* parent)
        : QWidget(parent), description_(qtText(agent.description)), language_(language) {
        if (agent.type) type_ = qtText(*agent.type);
        // Read as the description, with " · " and the type added when a type exists.
        AccessibleText::setStaticText(this, type_.isEmpty() ? description_
                                                            : description_ + QStringLiteral(" \u00b7 ") + type_);
        setObjectName(qtText("subagent:" + agent.id));
        setToolTip(Look::plainToolTip(description_));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The height follows the width, because the description wraps to one or two lines.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QString description() const { return description_; }
    QString type() const { return type_; }
    // The description as shown at the entry's width: at most two lines, the second cut with an ellipsis.
    QStringList shownLines(double width) const {
        QStringList lines;
        QFontMetricsF metrics(textFont());
        QTextLayout layout(description_, textFont());
        layout.beginLayout();
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // On the second line, if text remains beyond it, the whole rest from that line's start
            // is elided to one line; a description needing three lines shows its second line cut
            // with an ellipsis.
            if (i == 1 && line.textStart() + line.textLength() < description_.size()) {
                lines << metrics.elidedText(description_.mid(line.textStart()), Qt::ElideRight, width);
                break;
            }
            // Wrapping leaves spaces at a line's ends; they are trimmed.
            lines << description_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        QFontMetricsF metrics(textFont());
        // At least one line, even for an empty description, plus one for the type: two lines with
        // a type at a spacing of 13 give 39.
        double lines = std::max<qsizetype>(shownLines(std::max(1.0, width - textLeft())).size(), 1);
        return int(std::ceil(lines * metrics.lineSpacing() + (type_.isEmpty() ? 0 : metrics.lineSpacing())));
    }
    QSize sizeHint() const override {
        QFontMetricsF metrics(textFont());
        // The wider of description and type after the symbol column, capped at 240; the height
        // follows from that width.
        double width = std::min(
            textLeft() + std::max(metrics.horizontalAdvance(description_), metrics.horizontalAdvance(type_)), 240.0);
        return QSize(int(std::ceil(width)), heightForWidth(int(std::ceil(width))));
    }
    // The symbol column plus 20 of text.
    QSize minimumSizeHint() const override { return QSize(int(textLeft()) + 20, heightForWidth(int(textLeft()) + 20)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFontMetricsF metrics(textFont());
        const auto& style = CategoryStyle::of(claudeSessionCategory, language_);
        // On the first line's baseline, like the text beside it.
        double symbolSide = Symbols::boxSide(8);
        Symbols::Variant semibold;
        semibold.weight = Symbols::Weight::semibold;
        Symbols::paint(painter, style.symbol, QPointF(symbolSide / 2, metrics.ascent() - symbolSide / 2 + 1), 8,
                       Look::tint(style.tint, palette()), semibold);
        painter.setFont(textFont());
        double x = textLeft();
        double y = 0;
        painter.setPen(Look::primary(palette()));
        // Laid out at the same width as heightForWidth measures, so the lines fill the height
        // asked for.
        for (const QString& line : shownLines(width() - x)) {
            painter.drawText(QRectF(x, y, width() - x, metrics.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += metrics.lineSpacing();
        }
        // The type goes on the line after the description, tertiary and elided right.
        if (!type_.isEmpty()) {
            painter.setPen(Look::tertiary(palette()));
            painter.drawText(QRectF(x, y, width() - x, metrics.lineSpacing()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(type_, Qt::ElideRight, width() - x));
        }
    }

private:
    QFont textFont() const { return Look::font(font(), textSize); }
    // The symbol's box at size 8 plus a gap of 5.
    static double textLeft() { return Symbols::boxSide(8) + 5; }

    QString description_;
    QString type_;
    Language language_;
};

// A detail-style line with its text and object name, owned by `parent`.
ViewTextLine* text(const std::string& value, ViewTextLine::Tone tone, const QString& name, QWidget* parent) {
    auto* line = new ViewTextLine(Look::TextStyle::detail, tone, parent);
    line->setText(value);
    line->setObjectName(name);
    return line;
}

} // namespace

ClaudeSessionDetails::ClaudeSessionDetails(ClaudeSession session, ViewContext& context, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), context_(context) {
    // A stack without spacing that holds only the current content widget.
    layout_ = Look::stack(this, 0);
    apply();
}

void ClaudeSessionDetails::setSession(ClaudeSession session) {
    // An equal session neither rebuilds nor updates texts.
    if (session == session_) return;
    session_ = std::move(session);
    apply();
}

void ClaudeSessionDetails::apply() {
    Language language = context_.model().language();
    auto links = context_.model().links(session_);
    auto facts = ClaudeSessionContent::facts(session_, links, context_.now(), language,
                                             DisplayLocale::current(language), context_.homeDirectory());
    auto action = ClaudeSessionContent::action(session_);
    // The fast path needs content already built, the same fact presence and linked names, the same
    // action and the same subagents.
    if (content_ && sameLayout(facts) && action == action_ && session_.subagents == subagents_) {
        // Only texts moved (tokens, last activity): the widgets stay, so a button being pressed keeps its click.
        facts_ = std::move(facts);
        // sameLayout matched the presence of each fact, so each present fact has its value line
        // from the last build.
        if (facts_.folder) folderValue_->setText(*facts_.folder);
        if (facts_.activity) activityValue_->setText(*facts_.activity);
        if (facts_.tokens) tokensValue_->setText(*facts_.tokens);
        return;
    }
    // Stored before rebuild, which reads facts_, action_ and subagents_.
    facts_ = std::move(facts);
    action_ = std::move(action);
    subagents_ = session_.subagents;
    rebuild();
}

bool ClaudeSessionDetails::sameLayout(const ClaudeSessionContent::Facts& facts) const {
    // What the linked names show: the id, the title and the running dot.
    auto sameNames = [](const std::vector<AppModel::Row>& a, const std::vector<AppModel::Row>& b) {
        // With four iterators, std::equal also requires equal counts in the same order.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AppModel::Row& x, const AppModel::Row& y) {
            return x.id() == y.id() && x.title == y.title && x.isRunning() == y.isRunning();
        });
    };
    // Only the presence of the text facts is compared; their contents may differ and are updated
    // in place.
    return facts.folder.has_value() == facts_.folder.has_value() &&
           facts.activity.has_value() == facts_.activity.has_value() &&
           facts.tokens.has_value() == facts_.tokens.has_value() && sameNames(facts.started, facts_.started) &&
           sameNames(facts.project, facts_.project);
}

void ClaudeSessionDetails::rebuild() {
    // The old content may hold the button whose click led here: it goes once the click has returned.
    if (content_) {
        // Hidden at once, so it no longer shows or takes clicks while it waits to be deleted.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The facts keep their width and sit at the top.
    row->addWidget(makeFacts(content_), 0, Qt::AlignTop);
    if (!subagents_.empty()) {
        // The thin line between the facts and the subagents.
        row->addWidget(new ColumnDivider(0.12, content_));
        // The subagents column takes the spare width.
        row->addWidget(makeSubagents(content_), 1, Qt::AlignTop);
    } else {
        // Without subagents, the stretch keeps the facts on the left at their own width.
        row->addStretch(1);
    }
    layout_->addWidget(content_);
}

QWidget* ClaudeSessionDetails::makeFacts(QWidget* parent) {
    Language language = context_.model().language();
    auto* column = new QWidget(parent);
    column->setObjectName("facts");
    auto* facts = Look::stack(column, 8);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    int line = 0;
    // Each fact is a grid row: a tertiary label from the localisation key, right-aligned in column
    // 0 and named "label:" plus the key, with the value in column 1.
    auto addFact = [&](const char* key, QWidget* value) {
        auto* label = text(Localization::text(key, language), ViewTextLine::Tone::tertiary,
                           qtText(std::string("label:") + key), column);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, line, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(value, line, 1, Qt::AlignLeft | Qt::AlignTop);
        ++line;
    };
    // Cleared so the in-place update in apply sees only lines built here.
    folderValue_ = activityValue_ = tokensValue_ = nullptr;
    if (facts_.folder) {
        folderValue_ = text(*facts_.folder, ViewTextLine::Tone::secondary, "value:Pasta", column);
        // Elided from the left so the end of the path stays visible, at most 260 wide.
        folderValue_->setElideMode(Qt::ElideLeft);
        folderValue_->setMaximumWidth(260);
        addFact("Pasta", folderValue_);
    }
    if (facts_.activity) {
        activityValue_ = text(*facts_.activity, ViewTextLine::Tone::secondary, "value:Atividade", column);
        addFact("Atividade", activityValue_);
    }
    if (facts_.tokens) {
        tokensValue_ = text(*facts_.tokens, ViewTextLine::Tone::secondary, "value:Tokens", column);
        addFact("Tokens", tokensValue_);
    }
    if (!facts_.started.empty()) addFact("Iniciou", makeLinkedNames(facts_.started, column));
    if (!facts_.project.empty()) addFact("No projeto", makeLinkedNames(facts_.project, column));
    // The value column takes the extra width.
    grid->setColumnStretch(1, 1);
    facts->addLayout(grid);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    if (action_) {
        auto* button = new ActionButton(Localization::text(action_->titleKey, language), action_->symbol, column);
        connect(button, &QAbstractButton::clicked, this, [this] {
            // Reads action_ and session_ at click time, so a click after an in-place update acts
            // on the latest session.
            if (action_) ClaudeSessionContent::perform(*action_, session_, context_.sessionActions());
        });
        actions->addWidget(button);
    }
    actions->addStretch(1);
    facts->addLayout(actions);
    return column;
}

QWidget* ClaudeSessionDetails::makeLinkedNames(const std::vector<AppModel::Row>& rows, QWidget* parent) {
    auto* list = new QWidget(parent);
    auto* names = Look::stack(list, 2);
    for (const auto& row : rows) {
        auto* button = new LinkedNameButton(row, list);
        // Captures the row's id by value; a click makes it the model's expanded id.
        connect(button, &QAbstractButton::clicked, this, [this, id = row.id()] { context_.model().setExpandedID(id); });
        names->addWidget(button);
    }
    return list;
}

QWidget* ClaudeSessionDetails::makeSubagents(QWidget* parent) {
    Language language = context_.model().language();
    auto* column = new QWidget(parent);
    column->setObjectName("subagents");
    auto* entries = Look::stack(column, 5);
    entries->addWidget(
        text(Localization::text("Subagentes", language), ViewTextLine::Tone::tertiary, "subagentsTitle", column));
    // One entry per subagent, in the session's order, under the title.
    for (const auto& agent : subagents_) entries->addWidget(new SubagentEntry(agent, language, column));
    return column;
}

} // namespace ruvo
