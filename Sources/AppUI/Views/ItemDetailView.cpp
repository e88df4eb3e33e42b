#include "AppUI/Views/ItemDetailView.h"

#include "AppUI/Support/DesktopActions.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/TextLine.h"
#include "AppUI/Support/UiText.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/ViewContext.h"
#include "Drawing/Format.h"
#include "ProcessCore/Model/PathTail.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace ruvo {
namespace {

constexpr int commandLineLimit = 3;

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += separator;
        out += word;
    }
    return out;
}

// Selectable plain text in at most three lines, the last cut with an ellipsis when more would follow.
class CommandLabel : public QLabel {
public:
    explicit CommandLabel(const QString& text) : full_(text) {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
        setText(full_);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        auto lines = wrapped(width);
        QFontMetricsF metrics(font());
        return int(std::ceil(metrics.lineSpacing() * double(lines.size())));
    }
    QSize sizeHint() const override {
        QFontMetricsF metrics(font());
        return QSize(int(std::ceil(metrics.horizontalAdvance(full_))), heightForWidth(width() > 0 ? width() : 300));
    }
    QSize minimumSizeHint() const override { return QSize(20, QFontMetricsF(font()).height()); }

protected:
    bool event(QEvent* event) override {
        // In the secondary colour of whatever palette the panel is shown in.
        auto type = event->type();
        if (type == QEvent::PaletteChange || type == QEvent::ParentChange || type == QEvent::Polish) applyColour();
        return QLabel::event(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        QString shown = wrapped(event->size().width()).join(QLatin1Char('\n'));
        if (shown != text()) setText(shown);
    }

private:
    void applyColour() {
        if (applying_ || !parentWidget()) return;
        applying_ = true;
        QPalette own = palette();
        own.setColor(QPalette::WindowText, Look::secondary(parentWidget()->palette()));
        setPalette(own);
        applying_ = false;
    }

    QStringList wrapped(int width) const {
        if (width <= 0 || full_.isEmpty()) return {full_};
        QTextLayout layout(full_, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (lines.size() == commandLineLimit - 1) {
                // The last allowed line takes the rest, cut at its end.
                QString rest = full_.mid(line.textStart());
                lines << QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width);
                break;
            }
            lines << full_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    QString full_;
    bool applying_ = false;
};

} // namespace

ItemDetailView::ItemDetailView(ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model()) {
    setObjectName("itemDetail");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(3);
    grid_->setColumnStretch(1, 1);
    column->addLayout(grid_);
    buttonLine_ = new QHBoxLayout;
    buttonLine_->setSpacing(12);
    column->addLayout(buttonLine_);
}

void ItemDetailView::setRow(const AppModel::Row& row, const std::optional<ResourceUsage>& usage) {
    if (built_ && row == row_ && usage == usage_) return;
    row_ = row;
    usage_ = usage;
    // A new sample changes values only: set in place, the panel is neither made nor measured again.
    if (built_ && updateValues()) return;
    built_ = true;
    rebuild();
}

bool ItemDetailView::updateValues() {
    auto shown =
        facts(row_, usage_, context_.now(), context_.homeDirectory(), DisplayLocale::current(model_.language()));
    if (shown.size() != shownFacts_.size() || buttons(row_) != shownButtons_) return false;
    for (std::size_t line = 0; line < shown.size(); ++line) {
        const Fact& now = shown[line];
        const Fact& before = shownFacts_[line];
        if (now.label != before.label || now.kind != before.kind) return false;
        if (now.value == before.value) continue;
        QLayoutItem* cell = grid_->itemAtPosition(int(line), 1);
        auto* text = cell ? qobject_cast<TextLine*>(cell->widget()) : nullptr;
        if (!text || now.kind == Fact::Kind::command) return false;
        text->setText(now.value);
        shownFacts_[line].value = now.value;
    }
    return true;
}

std::string ItemDetailView::commandText(const DetectedItem& item) {
    return joined(item.commandLine.empty() ? item.signature.command : item.commandLine, " ");
}

std::string ItemDetailView::copyText(const DetectedItem& item) {
    return item.launch ? item.launch->command : commandText(item);
}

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
        if (item.members.size() >= 2)
            pid = Localization::format("%@ · %lld processos", language, {pid, std::to_string(item.members.size())});
        out.push_back({text("PID"), pid});
    }
    if (running && !item.ports.empty()) {
        std::vector<std::string> ports;
        for (auto port : item.ports) ports.push_back(std::to_string(port));
        out.push_back({text(item.ports.size() == 1 ? "Porta" : "Portas"), joined(ports, ", ")});
    }
    if (running) {
        if (auto uptime = Format::uptime(item.startDate, now, language)) out.push_back({text("Ativo há"), *uptime});
    }
    if (running) {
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

void ItemDetailView::rebuild() {
    for (auto* layout : {static_cast<QLayout*>(grid_), static_cast<QLayout*>(buttonLine_)}) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    const Language language = model_.language();
    const auto shown = facts(row_, usage_, context_.now(), context_.homeDirectory(), DisplayLocale::current(language));
    shownFacts_ = shown;
    shownButtons_ = buttons(row_);
    QFont detail = Look::font(font(), Look::TextStyle::detail);
    int line = 0;
    for (const auto& fact : shown) {
        auto* label = new TextLine(Look::TextStyle::detail, TextLine::Tone::tertiary);
        label->setText(fact.label);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(label, line, 0, Qt::AlignRight | Qt::AlignTop);
        QWidget* value = nullptr;
        if (fact.kind == Fact::Kind::command) {
            auto* command = new CommandLabel(QString::fromStdString(fact.value));
            QFont mono = Look::font(*this, 10.5);
            mono.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
            mono.setStyleHint(QFont::Monospace);
            command->setFont(mono);
            value = command;
        } else {
            auto* text = new TextLine(Look::TextStyle::detail, TextLine::Tone::secondary);
            text->setText(fact.value);
            if (fact.kind == Fact::Kind::folder) text->setElideMode(Qt::ElideLeft);
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            value = text;
        }
        value->setObjectName(QString::fromStdString("value" + std::to_string(line)));
        grid_->addWidget(value, line, 1, Qt::AlignTop);
        ++line;
    }

    for (Button button : buttons(row_)) {
        struct ButtonLook {
            const char* name;
            std::string_view title;
            const char* symbol;
        };
        static constexpr ButtonLook looks[] = {
            {"terminal", "Terminal", "terminal"}, {"browser", "Navegador", "safari"}, {"copy", "Copiar", "doc.on.doc"}};
        const ButtonLook& look = looks[int(button)];
        auto* action = new PlainButton(uiText(look.title, language), detail, PlainButton::Tone::secondary);
        action->setObjectName(look.name);
        action->setSymbol(look.symbol);
        connect(action, &QAbstractButton::clicked, this, [this, button] { perform(button); });
        buttonLine_->addWidget(action);
    }
    buttonLine_->addStretch(1);
    // Filling the inner layouts leaves the outer one's measure stale until it is asked again.
    layout()->invalidate();
    updateGeometry();
}

} // namespace ruvo
