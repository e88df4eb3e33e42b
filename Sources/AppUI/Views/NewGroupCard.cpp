/*
 * An inline form that lists every model row as a hand-painted tick button and keeps the ticked ids
 * in selection_ in the order they were ticked. Each ticked row shows its 1-based place in that
 * order. Rows are reconciled by id whenever the model's sections change, and applySelection pushes
 * positions to the rows and enables the create button. create copies what it needs, calls the
 * close callback, then asks the model for the group under a RenameOrigin claim; cancel only
 * closes.
 */
#include "AppUI/Views/NewGroupCard.h"

#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Views/PlainLabel.h"
#include "AppUI/Views/PushButton.h"
#include "AppUI/Views/RenameOrigin.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/TabularDigits.h"
#include "DesktopKit/UiText.h"
#include "Drawing/Symbols.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {

// One tick box of the card: the box, the category's symbol in its tint, the title, and the start
// position while ticked.
class NewGroupCardRow : public QAbstractButton {
public:
    NewGroupCardRow(const AppModel::Row& row, Language language, QWidget* parent = nullptr)
        : QAbstractButton(parent), language_(language) {
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // setRow fills the title, accessible name and category before the first paint.
        setRow(row);
    }

    void setRow(const AppModel::Row& row) {
        title_ = QString::fromStdString(row.title);
        setAccessibleName(title_);
        category_ = row.item.signature.category;
        update();
    }
    // 0 when not ticked.
    void setPosition(int position) {
        // The tooltip appears only while the row is ticked, that is, while its position is above
        // zero.
        if (position == position_) return;
        position_ = position;
        setToolTip(position_ > 0 ? uiText("Ordem de início", language_) : QString());
        update();
    }
    int position() const { return position_; }
    const QString& title() const { return title_; }

    QSize sizeHint() const override {
        QFontMetricsF metrics(titleFont());
        // The row prefers a width of 120; its height is the taller of the title line and the tick
        // box, plus 3 above and 3 below.
        return QSize(120, int(std::ceil(std::max(metrics.height(), Symbols::boxSide(checkSize)))) + 2 * padding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        double middle = height() / 2.0;
        double x = 0;
        double checkSide = Symbols::boxSide(checkSize);
        // A ticked row shows the filled check in the accent colour; an unticked one shows an empty
        // square in the secondary colour.
        if (position_ > 0)
            Symbols::paint(painter, "checkmark.square.fill", QPointF(x + checkSide / 2, middle), checkSize,
                           Look::accent(palette()));
        else
            Symbols::paint(painter, "square", QPointF(x + checkSide / 2, middle), checkSize,
                           Look::secondary(palette()));
        x += checkSide + spacing;
        const CategoryStyle& style = CategoryStyle::of(category_, language_);
        Symbols::paint(painter, style.symbol, QPointF(x + categoryFrame / 2, middle), 10,
                       Look::tint(style.tint, palette()));
        x += categoryFrame + spacing;

        QString number;
        QFont numberFont = Look::font(font(), 10, QFont::Medium);
        double numberWidth = 0;
        if (position_ > 0) {
            // The position is formatted through Localization with the row's language and measured
            // with tabular digits, so numbers of equal length have equal width.
            number = QString::fromStdString(Localization::format("%lld", language_, {std::to_string(position_)}));
            numberWidth = TabularDigits::width(QFontMetricsF(numberFont), number);
        }
        QFont font = titleFont();
        QFontMetricsF metrics(font);
        // The title gets what is left after the tick box and the symbol, less the number and a
        // 4-point gap when ticked. It is elided to that width, with zero as the floor for very
        // narrow rows.
        double room = width() - x - (numberWidth > 0 ? numberWidth + minimumGap : 0);
        painter.setFont(font);
        painter.setPen(Look::primary(palette()));
        // Adding half of ascent minus descent to the middle puts the baseline where the glyphs sit
        // vertically centred.
        painter.drawText(QPointF(x, middle + (metrics.ascent() - metrics.descent()) / 2),
                         metrics.elidedText(title_, Qt::ElideRight, std::max(0.0, room)));
        if (position_ > 0) {
            painter.setFont(numberFont);
            painter.setPen(Look::tertiary(palette()));
            // The number is drawn starting numberWidth from the right edge, so it ends flush with
            // the row.
            TabularDigits::draw(painter, width() - numberWidth, QRectF(0, 0, width(), height()), number);
        }
    }

private:
    static constexpr double checkSize = 12;
    static constexpr double categoryFrame = 14;
    static constexpr double spacing = 8;
    static constexpr double minimumGap = 4;
    static constexpr int padding = 3;

    QFont titleFont() const { return Look::font(font(), 12); }

    Language language_;
    QString title_;
    ProcessCategory category_{""};
    int position_ = 0;
};

NewGroupCard::NewGroupCard(ViewContext& context, std::function<void()> close, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model()), close_(std::move(close)) {
    setObjectName("newGroupCard");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    Language language = model_.language();
    // 2 outside the background on either side and 4 below it; 10 inside it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2 + 10, 10, 2 + 10, 4 + 10);
    column->setSpacing(6);

    auto* prompt = new PlainLabel(11, QFont::Normal, PlainLabel::Tone::secondary);
    prompt->setText(uiText("Escolha o que entra no grupo", language));
    column->addWidget(prompt);

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(2);
    // Row widgets are placed in rowsLayout, keyed by row id.
    rows_ = KeyedWidgets<std::string, NewGroupCardRow>(rowsLayout);
    column->addWidget(rows);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // Small push buttons; "Criar grupo" is the default one.
    cancel_ = new PushButton(uiText("Cancelar", language));
    cancel_->setObjectName("cancelButton");
    create_ = new PushButton(uiText("Criar grupo", language));
    create_->setObjectName("createGroupButton");
    create_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(create_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &NewGroupCard::cancel);
    connect(create_, &QPushButton::clicked, this, &NewGroupCard::create);
    // The keys act while the card has the focus (it takes it when it opens), so that a name field
    // being edited elsewhere keeps its own Return and Escape.
    setFocusPolicy(Qt::ClickFocus);
    // The shortcut context limits Escape to the card and its children.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &NewGroupCard::cancel);
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            // Return or Enter with nothing ticked does nothing, because the create button is
            // disabled then.
            if (create_->isEnabled()) create();
        });
    }
    // Any change to the model's sections rebuilds the row list, keeping the current ticks.
    connect(&model_, &AppModel::sectionsChanged, this, &NewGroupCard::applyRows);
    applyRows();
    applySelection();
}

QWidget* NewGroupCard::rowButton(const std::string& id) const { return rows_.find(id); }

int NewGroupCard::position(const std::string& id) const {
    auto found = std::find(selection_.begin(), selection_.end(), id);
    // The position is the index in selection_ plus one. With selection {a, b}, b is 2 and an
    // unticked c is 0.
    return found == selection_.end() ? 0 : int(found - selection_.begin()) + 1;
}

void NewGroupCard::toggle(const std::string& id) {
    // Unticking removes the id, and every later id moves up one place: unticking a from {a, b, c}
    // makes b first.
    if (auto found = std::find(selection_.begin(), selection_.end(), id); found != selection_.end())
        selection_.erase(found);
    else
        selection_.push_back(id);
    applySelection();
}

void NewGroupCard::create() {
    std::vector<std::string> members = selection_;
    // With an empty selection the card stays open and the model is not called.
    if (members.empty()) return;
    // Closing may delete the card: everything needed is copied first. The section's context outlives it.
    ViewContext& context = context_;
    AppModel& model = model_;
    // With no close callback the card simply stays where it is.
    if (close_) close_();
    // The new group's name opens for editing here, not in the other views of the model.
    RenameOrigin::Claim claim(context);
    // The model receives the ids in tick order while the claim is still in scope.
    model.createGroupWithMembers(std::move(members));
}

void NewGroupCard::cancel() {
    if (close_) close_();
}

void NewGroupCard::applyRows() {
    // Every row of the model, collapsed sections included; ticked ids stay when their row goes.
    rows_.reconcile(
        model_.rows(), [](const AppModel::Row& row) { return row.id(); },
        [this](const AppModel::Row& row) {
            auto* button = new NewGroupCardRow(row, model_.language());
            button->setObjectName(QString::fromStdString("pick:" + row.id()));
            std::string id = row.id();
            // The clicked handler captures a copy of the id, so toggling does not depend on the
            // button's state.
            connect(button, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
            return button;
        },
        [](NewGroupCardRow& button, const AppModel::Row& row) { button.setRow(row); });
    // New buttons start unticked, so positions are applied again to show ids that were already
    // ticked.
    applySelection();
}

void NewGroupCard::applySelection() {
    // Ticked ids whose rows are gone still count toward positions, so the numbers shown can skip a
    // value.
    for (auto& [id, button] : rows_.widgets()) button->setPosition(position(id));
    // The create button is enabled exactly when at least one id is ticked.
    create_->setEnabled(!selection_.empty());
}

void NewGroupCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The background is inset 2 on each side and 4 at the bottom, matching the outer part of the
    // layout margins.
    QRectF card = QRectF(rect()).adjusted(2, 0, -2, -4);
    Look::paintRowBackground(painter, card, Look::withOpacity(Look::primary(palette()), 0.05));
}

} // namespace ruvo
