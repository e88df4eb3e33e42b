#pragma once

#include "AppUI/AddItem/AddItemForm.h"
#include "AppUI/Support/KeyedWidgets.h"
#include "ProcessCore/Model/ProcessCategory.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace ruvo {

class AppModel;
class ChipButton;
class PlainButton;
class ProcessGlyph;
class PushButton;
class SymbolLabel;
class ViewTextLine;
class ViewContext;

// The content of the add-item panel: the command with its glyph, the folder with its suggestions
// and chooser, the scripts of the folder's package manifest, the name and category, the group, and
// the two save buttons. Every entry lives in the form, so closing without saving keeps them.
class AddItemView : public QWidget {
    Q_OBJECT
public:
    enum class Field { command, directory, name };

    static constexpr int formWidth = 560;
    static constexpr int padding = 18;
    static constexpr int rowSpacing = 12;
    static constexpr double cornerRadius = 12;

    // The categories the picker offers, in order.
    static const std::vector<ProcessCategory>& categories();

    // `close` hides the panel. The context (the model, the environment) and the form outlive the view.
    AddItemView(ViewContext& context, AddItemForm& form, std::function<void()> close, QWidget* parent = nullptr);
    ~AddItemView() override;

    // The form's category when one was picked, else the one the command suggests.
    ProcessCategory effectiveCategory();
    std::optional<Field> focus() const;

    // Opens the folder chooser, a modal Qt dialog over the panel; a chosen folder goes into the form.
    void chooseFolder();
    QFileDialog* folderChooser() const { return chooser_; }

    // The parts, for tests and renders.
    QLineEdit* commandField() const { return command_; }
    QLineEdit* directoryField() const { return directory_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* newGroupField() const { return newGroupName_; }
    QComboBox* categoryPicker() const { return categoryPicker_; }
    QComboBox* groupPicker() const { return groupPicker_; }
    PushButton* saveButton() const { return save_; }
    PushButton* saveAndStartButton() const { return saveAndStart_; }
    PlainButton* chooseButton() const { return choose_; }
    ProcessGlyph* glyph() const { return glyph_; }
    SymbolLabel* folderSymbol() const { return folderSymbol_; }
    QWidget* scriptsRow() const { return scriptsRow_; }
    std::vector<ChipButton*> chips() const;
    QWidget* suggestionList() const { return suggestionList_; }
    std::vector<PlainButton*> suggestionButtons() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeCommandRow();
    QWidget* makeFolderBlock();
    QWidget* makeNameRow();
    QWidget* makeGroupRow();
    QWidget* makeFooter();
    QLineEdit* makeField(const QString& placeholder, double textSize, bool framed);

    // Brings every part in line with the form and the model.
    void apply();
    void applySuggestions();
    void applyScripts();
    void applyGroups();
    // Handles Return (Ctrl+Return starts) and Escape; true when the key was one of them.
    bool handleKey(QKeyEvent* event);
    void save(bool startNow);

    ViewContext& context_;
    AddItemForm& form_;
    AppModel& model_;
    std::function<void()> close_;

    ProcessGlyph* glyph_ = nullptr;
    QLineEdit* command_ = nullptr;
    SymbolLabel* folderSymbol_ = nullptr;
    QLineEdit* directory_ = nullptr;
    PlainButton* choose_ = nullptr;
    QWidget* suggestionList_ = nullptr;
    QVBoxLayout* suggestionLayout_ = nullptr;
    // By path.
    KeyedWidgets<std::string, PlainButton> suggestionButtons_;
    QWidget* scriptsRow_ = nullptr;
    QHBoxLayout* scriptsLayout_ = nullptr;
    // By script name, after the caption.
    KeyedWidgets<std::string, ChipButton> chips_;
    QLineEdit* name_ = nullptr;
    QComboBox* categoryPicker_ = nullptr;
    QComboBox* groupPicker_ = nullptr;
    std::vector<AddItemForm::GroupChoice> groupEntries_; // per picker index; separators hold none
    std::vector<std::pair<Uuid, std::string>> shownGroups_;
    QLineEdit* newGroupName_ = nullptr;
    PushButton* save_ = nullptr;
    PushButton* saveAndStart_ = nullptr;
    QPointer<QFileDialog> chooser_;
    QMetaObject::Connection focusWatch_;
    bool applying_ = false;
};

} // namespace ruvo
