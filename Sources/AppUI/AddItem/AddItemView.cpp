/*
 * Builds the add-item panel and keeps it in step with AddItemForm. Data moves one way on typing:
 * each field's textEdited writes into the form, whose changed signal calls apply, and apply writes
 * values back into the fields only where they differ, then recomputes the glyph, save buttons,
 * script chips, group picker and folder suggestions. The group picker also follows the model's
 * groupsChanged, and the suggestions follow the application's focus changes, so they show only
 * while the folder field has the keyboard. Saving snapshots the form into a request, closes the
 * panel, clears the form and hands the request to an asynchronous add.
 */
#include "AppUI/AddItem/AddItemView.h"

#include "AppModel/AppModel.h"
#include "AppUI/AddItem/AddItemRequest.h"
#include "AppUI/AddItem/ChipButton.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Support/Look.h"
#include "AppUI/Support/ViewTextLine.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PushButton.h"
#include "AppUI/Views/SymbolLabel.h"
#include "AppUI/Views/ViewContext.h"
#include "DesktopKit/UiText.h"
#include "ProcessCore/Providers/ManualItem.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// A fixed horizontal size keeps the caption at its text width, so the field beside it takes the
// spare room.
ViewTextLine* caption(const QString& title, QWidget* parent) {
    auto* line = new ViewTextLine(Look::TextStyle::detail, ViewTextLine::Tone::tertiary, parent);
    line->setText(title);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return line;
}

// A row of the form: a widget whose horizontal stack has no margins and this spacing (-1: the style's).
QHBoxLayout* stackIn(QWidget* row, int spacing) {
    auto* stack = new QHBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    // Only a negative spacing keeps the style's default; the footer passes -1.
    if (spacing >= 0) stack->setSpacing(spacing);
    return stack;
}

} // namespace

// The picker's item indices are positions in this list: apply and the activated handler both
// translate through it, so the two must stay in step.
const std::vector<ProcessCategory>& AddItemView::categories() {
    static const std::vector<ProcessCategory> offered{ProcessCategory::node, ProcessCategory::database,
                                                      ProcessCategory::server};
    return offered;
}

// All rows must exist before apply, which touches every field; it runs last so the panel opens
// already matching the form.
AddItemView::AddItemView(ViewContext& context, AddItemForm& form, std::function<void()> close, QWidget* parent)
    : QWidget(parent), context_(context), form_(form), model_(context.model()), close_(std::move(close)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(rowSpacing);
    // The form is exactly this wide; its height follows the rows shown.
    column->addStrut(formWidth - 2 * padding);
    // With the strut and a fixed-size constraint the width stays formWidth, while hiding the
    // scripts row or the suggestion list shrinks the height.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(makeCommandRow());
    column->addWidget(makeFolderBlock());
    scriptsRow_ = new QWidget(this);
    scriptsLayout_ = stackIn(scriptsRow_, 6);
    scriptsLayout_->addWidget(caption(uiText("Scripts", model_.language()), scriptsRow_));
    scriptsLayout_->addStretch(1);
    chips_ = KeyedWidgets<std::string, ChipButton>(scriptsLayout_, 1);
    column->addWidget(scriptsRow_);
    column->addWidget(makeNameRow());
    column->addWidget(makeGroupRow());
    column->addWidget(makeFooter());

    connect(&form_, &AddItemForm::changed, this, &AddItemView::apply);
    connect(&model_, &AppModel::groupsChanged, this, &AddItemView::applyGroups);
    // The connection is kept so the destructor can cut it before the fields are destroyed.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &AddItemView::applySuggestions);
    apply();
}

AddItemView::~AddItemView() {
    // The fields go after this body, and a focused one moves the focus as it goes.
    disconnect(focusWatch_);
    // chooser_ is empty once the dialog has closed and deleted itself; a dialog still open is
    // deleted here.
    if (chooser_) delete chooser_.data();
}

// Every field gets this view as event filter, so Return, Enter and Escape reach handleKey before
// the line edit uses them. An unframed field gets a transparent base so it sits on the panel's
// painted background.
QLineEdit* AddItemView::makeField(const QString& placeholder, double textSize, bool framed) {
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(placeholder);
    field->setFrame(framed);
    field->setFont(Look::font(*this, textSize));
    if (!framed) {
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        QPalette plain = field->palette();
        plain.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(plain);
    }
    field->installEventFilter(this);
    return field;
}

QWidget* AddItemView::makeCommandRow() {
    auto* row = new QWidget(this);
    auto* stack = stackIn(row, 10);
    glyph_ = new ProcessGlyph(ProcessCategory::node, GlyphPhase::stopped(), 18, context_.environment(), row);
    stack->addWidget(glyph_, 0, Qt::AlignVCenter);
    command_ = makeField(uiText("Comando (npm run dev, python -m http.server …)", model_.language()), 19, false);
    command_->setParent(row);
    // textEdited fires only for the user's edits, not for setText, so apply writing a value back
    // does not call the setter again.
    connect(command_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { form_.setCommand(typed.toStdString()); });
    stack->addWidget(command_, 1);
    return row;
}

QWidget* AddItemView::makeFolderBlock() {
    auto* block = new QWidget(this);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    folderSymbol_ = new SymbolLabel("folder", 13, ViewTextLine::Tone::tertiary, Symbols::Weight::regular, block);
    folderSymbol_->setFrameSide(18);
    row->addWidget(folderSymbol_, 0, Qt::AlignVCenter);
    directory_ = makeField(uiText("Pasta", model_.language()), 13, false);
    directory_->setParent(block);
    connect(directory_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { form_.setDirectory(typed.toStdString()); });
    row->addWidget(directory_, 1);
    choose_ = new PlainButton(uiText("Escolher…", model_.language()), Look::font(*this, 11),
                              ViewTextLine::Tone::primary, block);
    // Clicking the button leaves the keyboard focus where it was.
    choose_->setFocusPolicy(Qt::NoFocus);
    connect(choose_, &PlainButton::clicked, this, &AddItemView::chooseFolder);
    row->addWidget(choose_, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    suggestionList_ = new QWidget(block);
    suggestionLayout_ = new QVBoxLayout(suggestionList_);
    suggestionLayout_->setContentsMargins(26, 0, 0, 0);
    suggestionLayout_->setSpacing(1);
    suggestionButtons_ = KeyedWidgets<std::string, PlainButton>(suggestionLayout_);
    // Hidden until applySuggestions has something to show.
    suggestionList_->hide();
    stack->addWidget(suggestionList_);
    return block;
}

QWidget* AddItemView::makeNameRow() {
    auto* row = new QWidget(this);
    auto* stack = stackIn(row, 12);
    auto* named = new QHBoxLayout;
    named->setSpacing(6);
    named->addWidget(caption(uiText("Nome", model_.language()), row));
    name_ = makeField(QString(), 11, true);
    name_->setParent(row);
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) { form_.setName(typed.toStdString()); });
    named->addWidget(name_, 1);
    stack->addLayout(named, 1);

    categoryPicker_ = new QComboBox(row);
    categoryPicker_->setAccessibleName(uiText("Categoria", model_.language()));
    categoryPicker_->setFont(Look::font(*this, 11));
    categoryPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    categoryPicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const auto& category : categories())
        categoryPicker_->addItem(qtText(CategoryStyle::of(category, model_.language()).title));
    // activated fires only for the user's choice, not for the setCurrentIndex in apply, so the
    // form's category stays empty until the user picks one.
    connect(categoryPicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(categories().size())) form_.setCategory(categories()[size_t(index)]);
    });
    stack->addWidget(categoryPicker_, 0, Qt::AlignVCenter);
    return row;
}

QWidget* AddItemView::makeGroupRow() {
    auto* row = new QWidget(this);
    auto* stack = stackIn(row, 6);
    stack->addWidget(caption(uiText("Grupo", model_.language()), row));
    groupPicker_ = new QComboBox(row);
    groupPicker_->setAccessibleName(uiText("Grupo", model_.language()));
    groupPicker_->setFont(Look::font(*this, 11));
    groupPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    groupPicker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // groupEntries_ runs parallel to the picker's items, separators included, so an index maps
    // straight to a choice.
    connect(groupPicker_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(groupEntries_.size())) form_.setGroup(groupEntries_[size_t(index)]);
    });
    stack->addWidget(groupPicker_, 0, Qt::AlignVCenter);
    newGroupName_ = makeField(uiText("Nome do grupo", model_.language()), 11, true);
    newGroupName_->setParent(row);
    connect(newGroupName_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { form_.setNewGroupName(typed.toStdString()); });
    // Shown by applyGroups only while the choice is a new group.
    newGroupName_->hide();
    stack->addWidget(newGroupName_, 1);
    stack->addStretch(0);
    return row;
}

QWidget* AddItemView::makeFooter() {
    auto* row = new QWidget(this);
    auto* stack = stackIn(row, -1);
    stack->addWidget(caption(uiText("Fica fixado na lista, mesmo parado.", model_.language()), row));
    stack->addStretch(1);
    save_ = new PushButton(uiText("Salvar", model_.language()), row);
    save_->setDefault(true);
    connect(save_, &PushButton::clicked, this, [this] { save(false); });
    stack->addWidget(save_);
    saveAndStart_ = new PushButton(uiText("Salvar e iniciar", model_.language()), row);
    connect(saveAndStart_, &PushButton::clicked, this, [this] { save(true); });
    stack->addWidget(saveAndStart_);
    return row;
}

// The chosen category, or the one suggested from the raw command and whether the folder has a
// manifest; take in AddItemRequest uses the same rule, so the glyph shows the category that will
// be saved.
ProcessCategory AddItemView::effectiveCategory() {
    if (form_.category()) return *form_.category();
    return ManualItem::suggestedCategory(form_.command(), form_.manifest().has_value());
}

// Only the three main fields are told apart; any other focus, the group name field included, gives
// nullopt.
std::optional<AddItemView::Field> AddItemView::focus() const {
    QWidget* focused = QApplication::focusWidget();
    if (focused == command_) return Field::command;
    if (focused == directory_) return Field::directory;
    if (focused == name_) return Field::name;
    return std::nullopt;
}

void AddItemView::apply() {
    // A nested apply started from inside this one returns at once.
    if (applying_) return;
    applying_ = true;
    auto follow = [](QLineEdit* field, const std::string& value) {
        // Only a change from outside the field is written back, so the cursor stays where the user typed.
        if (field->text().toStdString() != value) field->setText(qtText(value));
    };
    follow(command_, form_.command());
    follow(directory_, form_.directory());
    follow(name_, form_.name());
    follow(newGroupName_, form_.newGroupName());

    // canSave and the category are computed once and shared by the glyph, the picker and both save
    // buttons.
    const bool canSave = form_.canSave();
    const ProcessCategory category = effectiveCategory();
    glyph_->setCategory(category);
    glyph_->setPhase(canSave ? GlyphPhase::idle() : GlyphPhase::stopped());
    folderSymbol_->setTone(form_.directoryExists() ? ViewTextLine::Tone::secondary : ViewTextLine::Tone::tertiary);

    std::string suggested = form_.suggestedName();
    name_->setPlaceholderText(suggested.empty() ? uiText("Nome", model_.language()) : qtText(suggested));
    auto offered = std::find(categories().begin(), categories().end(), category);
    // A category not among those offered leaves the picker at -1, with nothing shown as chosen.
    categoryPicker_->setCurrentIndex(offered == categories().end() ? -1 : int(offered - categories().begin()));

    save_->setEnabled(canSave);
    saveAndStart_->setEnabled(canSave);
    applyScripts();
    applyGroups();
    applySuggestions();
    applying_ = false;
}

// Chips are matched to scripts by name: new names get a chip, and existing chips only have their
// selection updated, to an exact match between the form's command and the script's command.
void AddItemView::applyScripts() {
    chips_.reconcile(
        form_.scriptCommands(), [](const AddItemForm::ScriptCommand& script) { return script.script; },
        [this](const AddItemForm::ScriptCommand& script) {
            auto* chip = new ChipButton(qtText(script.script), scriptsRow_);
            // Only the name is captured, because the folder and with it the command can change
            // while the chip stays.
            connect(chip, &ChipButton::clicked, this, [this, name = script.script] {
                // The command the script has now.
                for (const auto& script : form_.scriptCommands())
                    if (script.script == name) form_.setCommand(script.command);
            });
            chip->setSelected(form_.command() == script.command);
            return chip;
        },
        [this](ChipButton& chip, const AddItemForm::ScriptCommand& script) {
            chip.setSelected(form_.command() == script.command);
        });
    scriptsRow_->setVisible(!chips_.empty());
}

// Walks the layout in order; qobject_cast gives null for the caption and for the stretch, whose
// item has no widget, so only chips are returned.
std::vector<ChipButton*> AddItemView::chips() const {
    std::vector<ChipButton*> shown;
    for (int i = 0; i < scriptsLayout_->count(); ++i)
        if (auto* chip = qobject_cast<ChipButton*>(scriptsLayout_->itemAt(i)->widget())) shown.push_back(chip);
    return shown;
}

// The picker is rebuilt only when the ids or names of groups differ from those shown, or on the
// first call when it is empty; otherwise its items stay and only the selection is set.
void AddItemView::applyGroups() {
    std::vector<std::pair<Uuid, std::string>> groups;
    for (const auto& row : model_.groups()) groups.emplace_back(row.group.id, row.group.name);
    if (groups != shownGroups_ || groupPicker_->count() == 0) {
        shownGroups_ = groups;
        groupPicker_->clear();
        groupEntries_.clear();
        auto entry = [this](const QString& title, AddItemForm::GroupChoice choice) {
            groupPicker_->addItem(title);
            groupEntries_.push_back(choice);
        };
        auto divider = [this] {
            groupPicker_->insertSeparator(groupPicker_->count());
            // A separator also takes an entry, a none choice, so indices keep matching. With two
            // groups the items are: 0 Nenhum, 1 separator, 2 and 3 the groups, 4 separator, 5 Novo
            // grupo.
            groupEntries_.push_back(AddItemForm::GroupChoice::none());
        };
        entry(uiText("Nenhum", model_.language()), AddItemForm::GroupChoice::none());
        if (!groups.empty()) {
            divider();
            for (const auto& [id, name] : groups) entry(qtText(name), AddItemForm::GroupChoice::existing(id));
        }
        divider();
        entry(uiText("Novo grupo…", model_.language()), AddItemForm::GroupChoice::newGroup());
    }
    // Index 0, "Nenhum", is shown when no entry matches the form's choice.
    int current = 0;
    for (size_t index = 0; index < groupEntries_.size(); ++index)
        if (groupEntries_[index] == form_.group() && !groupPicker_->itemText(int(index)).isEmpty())
            current = int(index);
    groupPicker_->setCurrentIndex(current);
    newGroupName_->setVisible(form_.group().kind() == AddItemForm::GroupChoice::Kind::newGroup);
}

void AddItemView::applySuggestions() {
    std::vector<std::string> suggestions;
    // Away from the folder field the list is empty, which removes every button and hides the list.
    if (focus() == Field::directory) suggestions = form_.directorySuggestions(model_.recentDirectories());
    suggestionButtons_.reconcile(
        suggestions, [](const std::string& path) { return path; },
        [this](const std::string& path) {
            const std::string abbreviated = AddItemForm::abbreviateHome(path, form_.home());
            auto* button = new PlainButton(qtText(abbreviated), Look::font(*this, 12), ViewTextLine::Tone::secondary,
                                           suggestionList_);
            // Clicking must not take the focus from the folder field, which keeps the list open.
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            button->setFixedHeight(button->sizeHint().height() + 4);
            // The abbreviated path goes into the field; the form expands it again when read, and
            // its changed signal redraws the panel.
            connect(button, &PlainButton::clicked, this, [this, abbreviated] { form_.setDirectory(abbreviated); });
            return button;
        },
        [](PlainButton&, const std::string&) {});
    suggestionList_->setVisible(!suggestionButtons_.empty());
}

std::vector<PlainButton*> AddItemView::suggestionButtons() const {
    std::vector<PlainButton*> shown;
    for (int i = 0; i < suggestionLayout_->count(); ++i)
        if (auto* button = qobject_cast<PlainButton*>(suggestionLayout_->itemAt(i)->widget())) shown.push_back(button);
    return shown;
}

// Only one chooser at a time: a second click brings the open one forward.
void AddItemView::chooseFolder() {
    if (chooser_) {
        chooser_->raise();
        chooser_->activateWindow();
        return;
    }
    QString start;
    // The dialog starts in the typed folder only when that folder exists.
    if (form_.directoryExists()) start = qtText(form_.expandedDirectory());
    auto* dialog = new QFileDialog(window(), QString(), start);
    // The dialog deletes itself on close, which empties chooser_.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // A Qt dialog: a portal's would be another program's window, and the panel would hide for it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Window modal, and opened with open() rather than exec(), so this call returns at once and
    // the result arrives through the signals.
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // A chosen path under home is written as "~/…", as suggestions are.
        if (!path.isEmpty()) form_.setDirectory(AddItemForm::abbreviateHome(path.toStdString(), form_.home()));
    });
    // The panel takes the keyboard back once the chooser has gone, so that typing goes on there.
    connect(dialog, &QDialog::finished, this, [this] {
        window()->raise();
        window()->activateWindow();
    });
    chooser_ = dialog;
    dialog->open();
}

// Return or Enter saves, and with Ctrl also starts the item; Escape closes the panel. Other keys
// return false so the fields handle them.
bool AddItemView::handleKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: save(event->modifiers().testFlag(Qt::ControlModifier)); return true;
    case Qt::Key_Escape:
        if (close_) close_();
        return true;
    default: return false;
    }
}

// Called for the fields' key presses, so the keys above work while a field has focus.
bool AddItemView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event))) return true;
    return QWidget::eventFilter(watched, event);
}

void AddItemView::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QWidget::keyPressEvent(event);
}

void AddItemView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the panel appears, typing goes to the command field.
    command_->setFocus(Qt::OtherFocusReason);
}

void AddItemView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // paintEvent takes its colours from the palette, so a palette change repaints.
    if (event->type() == QEvent::PaletteChange) update();
}

void AddItemView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so it is drawn sharp and not
    // clipped at the edges.
    QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape = Look::continuousRoundedRect(bounds, cornerRadius);
    QColor fill = palette().color(QPalette::Window);
    // The fill is nearly opaque.
    fill.setAlphaF(0.97f);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(Look::withOpacity(palette().color(QPalette::WindowText), 0.14), 1));
    painter.drawPath(shape);
}

void AddItemView::save(bool startNow) {
    // Checked here as well as through the disabled buttons, because Return and Enter reach save
    // directly.
    if (!form_.canSave()) return;
    // The request is taken before the reset, which would otherwise leave it empty.
    AddItemRequest request = AddItemRequest::take(form_, startNow);
    if (close_) close_();
    form_.reset();
    // Passed through a QPointer, so the add stops if the model is destroyed before it finishes;
    // the returned task is not awaited.
    AddItemRequest::perform(QPointer<AppModel>(&model_), std::move(request));
}

} // namespace ruvo
