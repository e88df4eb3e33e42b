/*
 * Shows one group of items as a card. Its header holds a folder symbol, the name, a member status
 * line and a start/stop switch, and below it is a panel of numbered member lines that unfolds
 * while the group is expanded. The card keeps a copy of the model's GroupRow: setRow compares each
 * new row with that copy and reapplies only what changed. Expansion and renaming follow the
 * model's expandedID and renamingID signals. Member lines are kept by item id through
 * KeyedWidgets, so existing lines are updated in place rather than rebuilt. Clicks, drops and menu
 * choices call the model, and the card changes only when the model sends a new row or signal.
 */
#include "AppUI/Views/GroupRowView.h"

#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/AccessibleText.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/MenuEntry.h"
#include "AppUI/Support/RowBackground.h"
#include "AppUI/Support/RowDropTarget.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/InlineNameField.h"
#include "AppUI/Views/Menu.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PlainText.h"
#include "AppUI/Views/RenameOrigin.h"
#include "AppUI/Views/Spinner.h"
#include "AppUI/Views/SymbolLabel.h"
#include "AppUI/Views/UnfoldingPanel.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/TabularDigits.h"
#include "DesktopKit/UiText.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

// Width of the column that holds a member's position number; the glyph starts 6 pixels after it.
constexpr int indexWidth = 10;
constexpr double memberGlyphSize = 11;

// A tertiary hint that wraps onto as many lines as it needs.
class HintText : public QWidget {
public:
    explicit HintText(const QString& text) : text_(text) {
        AccessibleText::setStaticText(this, text_);
        setObjectName("emptyHint");
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString text() const { return text_; }
    bool hasHeightForWidth() const override { return true; }
    // Measures the wrapped text in a box of the given width and practically unlimited height. A
    // width of 0 or less is raised to 1 so the measurement stays defined.
    int heightForWidth(int width) const override {
        QFontMetricsF metrics(hintFont());
        return int(
            std::ceil(metrics.boundingRect(QRectF(0, 0, std::max(width, 1), 1e6), Qt::TextWordWrap, text_).height()));
    }
    QSize sizeHint() const override {
        QFontMetricsF metrics(hintFont());
        // The preferred width is the text on one line, capped at 280: a text 500 pixels long asks
        // for 280 and the height wrapped at that width.
        int width = std::min(280, int(std::ceil(metrics.horizontalAdvance(text_))));
        return QSize(width, heightForWidth(width));
    }
    // The minimum is 40 pixels wide and one line high, so the layout can squeeze the hint into a
    // narrow column.
    QSize minimumSizeHint() const override { return QSize(40, int(std::ceil(QFontMetricsF(hintFont()).height()))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(hintFont());
        painter.setPen(Look::tertiary(palette()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text_);
    }

private:
    QFont hintFont() const { return Look::font(font(), Look::TextStyle::detail); }
    QString text_;
};

} // namespace

// One member: its one-based position, its glyph (lit while it runs) and its title. It takes no clicks
// but its menu's.
class GroupRowView::MemberLine : public QWidget {
public:
    // The group reference stays valid because each line sits in the group's member list, inside
    // the card.
    MemberLine(const AppModel::Row& member, int index, const ViewEnvironment& environment, GroupRowView& group)
        : group_(group), index_(index), title_(QString::fromStdString(member.title)), running_(member.isRunning()) {
        applyWords();
        setObjectName("memberLine");
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The glyph shows the idle phase while the member runs and the stopped phase otherwise;
        // setMember reapplies the same rule.
        glyph_ = new ProcessGlyph(member.item.signature.category, running_ ? GlyphPhase::idle() : GlyphPhase::stopped(),
                                  memberGlyphSize, environment, this);
    }

    // The member's new value and place; the glyph keeps its motion.
    void setMember(const AppModel::Row& member, int index) {
        index_ = index;
        title_ = QString::fromStdString(member.title);
        running_ = member.isRunning();
        applyWords();
        glyph_->setCategory(member.item.signature.category);
        glyph_->setPhase(running_ ? GlyphPhase::idle() : GlyphPhase::stopped());
        // A new title can change the width, so the layout is asked to fetch a new size hint.
        updateGeometry();
        update();
    }

    QString title() const { return title_; }
    int index() const { return index_; }

    QSize sizeHint() const override {
        QFontMetricsF metrics(titleFont());
        // Height is the taller of the glyph and one title line. Width adds the 10-pixel number
        // column, two 6-pixel gaps, the glyph and the whole title.
        int height = std::max(glyph_->height(), int(std::ceil(metrics.height())));
        return QSize(indexWidth + 6 + glyph_->width() + 6 + int(std::ceil(metrics.horizontalAdvance(title_))), height);
    }
    // The minimum leaves no room for the title, which paintEvent then elides to whatever width is
    // left.
    QSize minimumSizeHint() const override { return QSize(indexWidth + 12 + glyph_->width(), sizeHint().height()); }

protected:
    // Keeps the glyph just after the number column and vertically centred at every size.
    void resizeEvent(QResizeEvent*) override { glyph_->move(indexWidth + 6, (height() - glyph_->height()) / 2); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont positionFont = Look::font(font(), 10, QFont::Medium);
        painter.setFont(positionFont);
        painter.setPen(Look::tertiary(palette()));
        // Positions are shown one-based: index 0 reads "1".
        QString position = QString::number(index_ + 1);
        double positionWidth = TabularDigits::width(QFontMetricsF(positionFont), position);
        // Tabular digits keep every digit equally wide; the number is centred in the 10-pixel
        // column by shifting it half the spare width.
        TabularDigits::draw(painter, (indexWidth - positionWidth) / 2, QRectF(0, 0, indexWidth, height()), position);
        double x = indexWidth + 6 + glyph_->width() + 6;
        QFont font = titleFont();
        painter.setFont(font);
        painter.setPen(running_ ? Look::primary(palette()) : Look::secondary(palette()));
        // The title gets the width left after the number, glyph and gaps, and is elided at the
        // right when it does not fit.
        QString shown = QFontMetricsF(font).elidedText(title_, Qt::ElideRight, width() - x);
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shown);
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        // Passes the current index_, which setMember keeps up to date when the member moves.
        QMenu* menu = group_.makeMemberMenu(index_, this);
        // Deleted once closed, so each right click creates one menu and frees it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    // Accepting presses and releases keeps a click on a member line from propagating to the group
    // card.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    void applyWords() { AccessibleText::setStaticText(this, QString::number(index_ + 1) + QLatin1Char(' ') + title_); }

    QFont titleFont() const { return Look::font(*this, 11.5); }

    GroupRowView& group_;
    int index_;
    QString title_;
    bool running_;
    ProcessGlyph* glyph_;
};

GroupRowView::GroupRowView(AppModel::GroupRow row, ViewContext& context, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), context_(context), model_(context.model()) {
    setObjectName("groupRow");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    background_ = new RowBackground(this, context_.timeline());
    // A drop is accepted only for an id that is not already a member and that the model lists; an
    // accepted drop adds that item to this group.
    auto* dropTarget = new RowDropTarget(
        this,
        [this](const std::string& id) {
            const auto& members = row_.group.memberIDs;
            return std::find(members.begin(), members.end(), id) == members.end() &&
                   RowDropTarget::isListed(model_, id);
        },
        [this](const std::string& id) { model_.add(id, row_.group.id); });
    connect(dropTarget, &RowDropTarget::targetedChanged, this, [this](bool targeted) {
        // The flag feeds applyBackground, where a drop target outranks every other fill.
        dropTarget_ = targeted;
        applyBackground();
    });
    // Widgets are built before the model signals are connected and before the apply steps run,
    // because those steps write into them.
    build();
    connect(&model_, &AppModel::expandedIDChanged, this, [this] { applyExpansion(true); });
    connect(&model_, &AppModel::renamingIDChanged, this, [this] { applyRenaming(); });
    applyHeader();
    applyMembers();
    // The first expansion state is applied without animation, so a card created while expanded
    // starts open.
    applyExpansion(false);
    applyRenaming();
}

GroupRowView::~GroupRowView() {
    // The parts go first; the model must not reach a half-deleted card meanwhile.
    QObject::disconnect(&model_, nullptr, this, nullptr);
}

std::string GroupRowView::key(const Uuid& groupID) { return "group:" + groupID.string(); }

std::string GroupRowView::key() const { return key(row_.group.id); }

// The model keeps a single expanded key, so expanding this card replaces whichever row held it
// before.
bool GroupRowView::isExpanded() const { return model_.expandedID() == key(); }

std::string GroupRowView::statusText(const AppModel::GroupRow& row, Language language) {
    // Counts are widened to int64_t to match the %lld placeholders.
    const auto running = int64_t(row.runningCount());
    const auto count = int64_t(row.members.size());
    auto number = [](int64_t value) { return std::to_string(value); };
    // A transition outranks every other status: 2 of 5 members mid-change read "2 de 5 ·
    // alterando…".
    if (row.isTransitioning())
        return Localization::format("%lld de %lld · alterando…", language, {number(running), number(count)});
    if (running == 0 && count == 1) return Localization::text("1 item · parado", language);
    if (running == 0) return Localization::format("%lld itens · parados", language, {number(count)});
    if (running != count)
        return Localization::format("%lld de %lld rodando", language, {number(running), number(count)});
    if (count == 1) return Localization::text("rodando", language);
    return Localization::format("todos os %lld rodando", language, {number(count)});
}

QString GroupRowView::status() const { return QString::fromStdString(statusText(row_, model_.language())); }

void GroupRowView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new QWidget;
    header_->setObjectName("header");
    header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* line = new QHBoxLayout(header_);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(10);
    folder_ = new SymbolLabel("folder", 14, ViewTextLine::Tone::secondary, Symbols::Weight::medium);
    folder_->setObjectName("folder");
    folder_->setFrameSide(21);
    folder_->setReplaceTransition(context_.environment());
    line->addWidget(folder_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    nameLine_ = new QWidget;
    auto* nameLayout = new QHBoxLayout(nameLine_);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    name_ = new ViewTextLine(Look::TextStyle::title, ViewTextLine::Tone::primary);
    name_->setObjectName("name");
    nameLayout->addWidget(name_);
    texts->addWidget(nameLine_);
    status_ = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::secondary);
    status_->setObjectName("status");
    status_->setChange(ViewTextLine::Change::numeric, context_.environment());
    texts->addWidget(status_);
    line->addLayout(texts, 1);
    Look::addFlexibleSpace(*line, 8);

    switch_ = new MiniSwitch(context_.timeline());
    connect(switch_, &QAbstractButton::clicked, this, &GroupRowView::flip);
    line->addWidget(switch_, 0, Qt::AlignVCenter);
    spinnerFrame_ = new QWidget;
    spinnerFrame_->setFixedWidth(32);
    auto* spinnerLayout = new QHBoxLayout(spinnerFrame_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(new Spinner(context_.timeline()), 0, Qt::AlignCenter);
    line->addWidget(spinnerFrame_, 0, Qt::AlignVCenter);
    column->addWidget(header_);

    memberPanel_ = new UnfoldingPanel(Look::unfoldOffset, context_.timeline());
    memberPanel_->setObjectName("memberPanel");
    memberList_ = new QWidget;
    auto* members = new QVBoxLayout(memberList_);
    // The left inset of 39 is the header margin 8 plus the folder frame 21 plus the spacing 10, so
    // member lines start under the group's name.
    members->setContentsMargins(39, 0, 10, 8);
    members->setSpacing(2);
    // The keyed lines are inserted into this layout, ahead of any empty hint added later.
    memberLines_ = KeyedWidgets<std::string, MemberLine>(members);
    memberPanel_->setContent(memberList_);
    column->addWidget(memberPanel_);
}

bool GroupRowView::setRow(AppModel::GroupRow row) {
    if (row == row_) return false;
    // Compared before the move, while row_ still holds the old members.
    bool membersChanged = row.members != row_.members;
    row_ = std::move(row);
    // Counts only real changes, since an equal row has already returned false.
    ++updateCount_;
    applyHeader();
    if (membersChanged) applyMembers();
    // While a name field is open, a new row never closes it; closing is left to the
    // renamingIDChanged connection.
    if (nameField_ == nullptr) applyRenaming();
    return true;
}

void GroupRowView::applyHeader() {
    const bool active = row_.isActive;
    // An active group shows a filled folder in the accent colour; an inactive one shows an outline
    // at 60% of the secondary colour.
    folder_->setName(active ? "folder.fill" : "folder");
    if (active)
        folder_->setColour(Look::accent(palette()));
    else
        folder_->setColour(Look::withOpacity(Look::secondary(palette()), 0.6));
    name_->setText(row_.group.name);
    name_->setTone(active ? ViewTextLine::Tone::primary : ViewTextLine::Tone::secondary);
    QString shown = status();
    status_->setText(shown);

    const bool transitioning = row_.isTransitioning();
    // While members are starting or stopping, the spinner takes the switch's place.
    spinnerFrame_->setVisible(transitioning);
    switch_->setVisible(!transitioning);
    switch_->setOn(active);
    // A group with no members has nothing to start, so its switch is disabled.
    switch_->setEnabled(!row_.members.empty());
    switch_->setAccessibleName(QString::fromStdString(row_.group.name));
    // Assistive tools read the group name and the same status text that is shown on screen.
    switch_->setAccessibleValue(shown);
}

void GroupRowView::applyMembers() {
    // The lines are kept by item id, so a member's glyph keeps moving while the list changes around it.
    std::vector<std::pair<const AppModel::Row*, int>> members;
    // Each entry pairs a member with its position, so reused lines learn their new index.
    for (std::size_t i = 0; i < row_.members.size(); ++i) members.emplace_back(&row_.members[i], int(i));
    std::vector<QWidget*> made;
    memberLines_.reconcile(
        members, [](const auto& member) { return member.first->id(); },
        [&](const auto& member) {
            auto* line = new MemberLine(*member.first, member.second, context_.environment(), *this);
            made.push_back(line);
            return line;
        },
        [](MemberLine& line, const auto& member) { line.setMember(*member.first, member.second); });
    // Lines created in this pass are shown here; reused lines keep their current state.
    for (QWidget* line : made) line->show();
    // Without members, a hint after the (no) lines.
    if (row_.members.empty() && !emptyHint_) {
        // Created only once while the group stays empty; a non-null emptyHint_ records that it
        // exists.
        emptyHint_ =
            new HintText(uiText("Arraste itens para cá, ou use o menu de contexto de cada linha.", model_.language()));
        memberList_->layout()->addWidget(emptyHint_);
    } else if (!row_.members.empty() && emptyHint_) {
        // Deleting the widget also removes it from the layout, and exchange clears the pointer in
        // the same step.
        delete std::exchange(emptyHint_, nullptr);
    }
    // The list and the panel recompute their sizes so the unfolding height follows the new member
    // count.
    memberList_->updateGeometry();
    memberPanel_->updateGeometry();
}

std::vector<QWidget*> GroupRowView::memberLines() const {
    std::vector<QWidget*> lines;
    auto* layout = memberList_->layout();
    // Only widgets named "memberLine" are counted, which leaves out the empty hint.
    for (int i = 0; i < layout->count(); ++i)
        if (auto* widget = layout->itemAt(i)->widget(); widget && widget->objectName() == "memberLine")
            lines.push_back(widget);
    return lines;
}

void GroupRowView::applyExpansion(bool animated) {
    // Animated only when the caller asks for it and the environment does not reduce motion.
    memberPanel_->setUnfolded(isExpanded(), animated && !context_.environment().reduceMotion());
    applyBackground();
}

void GroupRowView::applyRenaming() {
    // Both tests must pass: the key must match, and the rename must be meant to open in this
    // card's context. Another view showing the same group keeps its plain name.
    bool renaming = model_.renamingID() == key() && RenameOrigin::of(model_).opensIn(context_, key());
    if (renaming && !nameField_) {
        Uuid groupID = row_.group.id;
        std::string groupKey = key();
        // The callbacks hold the model through a QPointer and copies of the id and key, not this
        // card, so a call after the model is gone does nothing.
        QPointer<AppModel> model(&model_);
        nameField_ = new InlineNameField(
            row_.group.name,
            [model, groupID](const std::string& name) {
                if (model) model->renameGroup(groupID, name);
            },
            [model, groupKey] {
                // Clears the rename only if it still names this group, so a late cancel cannot end
                // a rename started on another row.
                if (model && model->renamingID() == groupKey) model->setRenamingID(std::nullopt);
            },
            model_.language(), context_.timeline());
        // The field matches the name label's height, so the header keeps its height when the field
        // replaces the label.
        nameField_->setFixedHeight(name_->sizeHint().height());
        nameLine_->layout()->addWidget(nameField_);
        name_->hide();
        nameField_->show();
    } else if (!renaming && nameField_) {
        InlineNameField* field = std::exchange(nameField_, nullptr);
        field->hide();
        // deleteLater waits for control to return to the event loop, so any code of the field that
        // led here does not keep running inside a freed object.
        field->deleteLater();
        name_->show();
    }
}

void GroupRowView::applyBackground() {
    // Precedence runs drop target, then expanded, then hovered.
    Look::RowFill fill = dropTarget_    ? Look::RowFill::dropTarget
                         : isExpanded() ? Look::RowFill::expanded
                         : hovering_    ? Look::RowFill::hovered
                                        : Look::RowFill::none;
    background_->setFill(fill, !context_.environment().reduceMotion());
}

void GroupRowView::flip() {
    // Decided by the row as it is now; the switch's own value plays no part.
    Uuid groupID = row_.group.id;
    if (row_.isActive)
        model_.stopGroup(groupID);
    else
        model_.startGroup(groupID);
}

// Collapses the card when it is expanded; otherwise makes this card's key the expanded one.
void GroupRowView::toggleExpansion() { model_.setExpandedID(isExpanded() ? std::nullopt : std::optional(key())); }

QMenu* GroupRowView::makeMenu(QWidget* parent) {
    auto* menu = new Menu(parent);
    menu->setObjectName("groupContextMenu");
    // The menu takes the pointer from the card.
    connect(menu, &QMenu::aboutToShow, this, &GroupRowView::endHover);
    const Language language = model_.language();
    // The entries capture a model pointer and copied values, not this card.
    AppModel* model = &model_;
    Uuid groupID = row_.group.id;
    std::string groupKey = key();
    QAction* rename = menu->addAction(PlainText::menuTitle(uiText("Renomear…", language)));
    rename->setObjectName("rename");
    QPointer<ViewContext> origin(&context_);
    MenuEntry::onChosen(rename, model, [model, groupKey, origin] {
        // The name opens for editing in this card's view alone.
        std::optional<RenameOrigin::Claim> claim;
        // If the view context is gone, the rename is still requested but without a claim. A claim
        // lasts until the lambda returns, which covers the setRenamingID call.
        if (origin) claim.emplace(*origin);
        model->setRenamingID(groupKey);
    });
    QAction* remove = menu->addAction(PlainText::menuTitle(uiText("Excluir grupo", language)));
    remove->setObjectName("deleteGroup");
    Menu::setDestructive(remove);
    MenuEntry::onChosen(remove, model, [model, groupID] { model->deleteGroup(groupID); });
    return menu;
}

QMenu* GroupRowView::makeMemberMenu(int index, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("memberContextMenu");
    connect(menu, &QMenu::aboutToShow, this, &GroupRowView::endHover);
    const Language language = model_.language();
    // An index outside the members yields an empty menu, which still ends the hover when shown.
    if (index < 0 || index >= int(row_.members.size())) return menu;
    AppModel* model = &model_;
    Uuid groupID = row_.group.id;
    std::string id = row_.members[std::size_t(index)].item.id;
    QAction* up = menu->addAction(PlainText::menuTitle(uiText("Mover para cima", language)));
    up->setObjectName("moveUp");
    // The first member cannot move up and the last cannot move down; either entry asks the model
    // to shift the member by one place.
    up->setEnabled(index > 0);
    MenuEntry::onChosen(up, model, [model, id, groupID] { model->move(id, groupID, -1); });
    QAction* down = menu->addAction(PlainText::menuTitle(uiText("Mover para baixo", language)));
    down->setObjectName("moveDown");
    down->setEnabled(index < int(row_.members.size()) - 1);
    MenuEntry::onChosen(down, model, [model, id, groupID] { model->move(id, groupID, 1); });
    menu->addSeparator();
    QAction* remove = menu->addAction(PlainText::menuTitle(uiText("Remover do grupo", language)));
    remove->setObjectName("removeFromGroup");
    MenuEntry::onChosen(remove, model, [model, id, groupID] { model->remove(id, groupID); });
    return menu;
}

void GroupRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the background is painted here; the header and the panel draw themselves on top.
    background_->paint(painter, rect());
}

void GroupRowView::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    applyBackground();
    QWidget::enterEvent(event);
}

void GroupRowView::leaveEvent(QEvent* event) {
    endHover();
    QWidget::leaveEvent(event);
}

void GroupRowView::hideEvent(QHideEvent* event) {
    // Hidden (the popover closed, the section folded), the card is no longer under the pointer.
    endHover();
    QWidget::hideEvent(event);
}

void GroupRowView::endHover() {
    // Returns early so a hover that has already ended does not trigger another background update.
    if (!hovering_) return;
    hovering_ = false;
    applyBackground();
}

void GroupRowView::mousePressEvent(QMouseEvent* event) {
    // Left presses are accepted so the card receives the matching release; presses of other
    // buttons go to the base class.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
}

void GroupRowView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release inside the header toggles expansion; releases over the member panel go to the
    // base class.
    if (event->button() == Qt::LeftButton && header_->geometry().contains(event->position().toPoint())) {
        toggleExpansion();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void GroupRowView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Deleted once closed, like the member menus.
    menu->popup(event->globalPos());
}

void GroupRowView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        // Header and background colours are taken from the palette when they are set, so they are
        // set again when the palette changes.
        applyHeader();
        applyBackground();
    }
    QWidget::changeEvent(event);
}

} // namespace ruvo
