// The add-item view over a real model: its buttons, glyph, pickers, chips and suggestions follow the
// form; the keys save, start or close; a save hands the entries to the model and clears the form.
#include "AppUI/AddItem/AddItemView.h"

#include "AppUI/AddItem/AddItemRequest.h"
#include "AppUI/AddItem/ChipButton.h"
#include "AppUI/Glyph/ProcessGlyph.h"
#include "AppUI/Support/CategoryStyle.h"
#include "AppUI/Views/PlainButton.h"
#include "AppUI/Views/PushButton.h"
#include "AppUI/Views/SymbolLabel.h"
#include "ProcessCore/Providers/ManualItem.h"
#include "ViewTestSupport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace ruvo {
namespace {

using testing::runUntil;

// Builds a temporary folder with web, which holds a manifest with two scripts, and api, which
// holds none. It also makes a model and a form homed at the temporary folder, so "~/web" names the
// project. The view is created only by `open`, so a test can prepare the form first.
class AddItemViewTest : public testing::ViewTest {
protected:
    AddItemViewTest() {
        folder.makeFolder("web");
        folder.makeFolder("api");
        folder.write("web/package.json", R"({"name":"shop","scripts":{"dev":"vite","build":"vite build"}})");
        makeModel();
        form = std::make_unique<AddItemForm>(folder.path());
    }
    // The view is destroyed first, then deferred deletions are flushed, so widgets whose deletion
    // was deferred go before the fixture's model and form.
    ~AddItemViewTest() override {
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Each call builds a fresh view over the same form; the close callback only counts its calls.
    // Events are processed after showing, so focus and layout have settled before the test reads
    // them.
    AddItemView& open() {
        view = std::make_unique<AddItemView>(viewContext(), *form, [this] { ++closed; });
        view->show();
        view->activateWindow();
        QCoreApplication::processEvents();
        return *view;
    }
    QStringList groupEntries() {
        QStringList entries;
        for (int i = 0; i < view->groupPicker()->count(); ++i) entries << view->groupPicker()->itemText(i);
        return entries;
    }
    // The field gets the focus first, so the keystrokes go through its normal editing and reach
    // the form.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Events are processed after the key, so queued reactions have run before the test checks.
    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<AddItemForm> form;
    std::unique_ptr<AddItemView> view;
    int closed = 0;
};

TEST_F(AddItemViewTest, AnEmptyFormCannotBeSavedAndReturnLeavesItOpen) {
    auto& shown = open();
    EXPECT_EQ(shown.width(), AddItemView::formWidth);
    EXPECT_EQ(shown.focus(), AddItemView::Field::command);
    EXPECT_FALSE(shown.saveButton()->isEnabled());
    EXPECT_FALSE(shown.saveAndStartButton()->isEnabled());
    EXPECT_FALSE(shown.glyph()->phase().isLit());
    EXPECT_EQ(shown.folderSymbol()->colour(), ViewTextLine::colour(ViewTextLine::Tone::tertiary, shown.palette()));
    EXPECT_FALSE(shown.scriptsRow()->isVisible());
    // The picker holds the no-group entry, an empty second entry and the new-group entry; with no
    // groups yet, nothing else appears.
    EXPECT_EQ(groupEntries(), (QStringList{"Nenhum", "", "Novo grupo…"}));

    // Neither Return nor Ctrl+Return saves or closes a form with no command and no folder.
    press(shown.commandField(), Qt::Key_Return);
    press(shown.commandField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(model->rows().size(), 0u);

    // A folder that does not exist keeps it unsaveable, and Return there changes nothing.
    type(shown.commandField(), "npm run dev");
    type(shown.directoryField(), "~/nowhere");
    press(shown.directoryField(), Qt::Key_Return);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(form->command(), "npm run dev");
    EXPECT_EQ(form->directory(), "~/nowhere");
    EXPECT_FALSE(shown.saveButton()->isEnabled());

    shown.directoryField()->clear();
    type(shown.directoryField(), "~/api");
    // Only once the folder exists are both buttons enabled; the glyph then lights, and the folder
    // symbol moves from the tertiary to the secondary tone.
    EXPECT_TRUE(shown.saveButton()->isEnabled());
    EXPECT_TRUE(shown.saveAndStartButton()->isEnabled());
    EXPECT_TRUE(shown.glyph()->phase().isLit());
    EXPECT_EQ(shown.folderSymbol()->colour(), ViewTextLine::colour(ViewTextLine::Tone::secondary, shown.palette()));
}

TEST_F(AddItemViewTest, ChipsFillTheCommandAndShowWhichOneIsInIt) {
    auto& shown = open();
    type(shown.directoryField(), "~/web");
    ASSERT_TRUE(shown.scriptsRow()->isVisible());
    // Chips follow the form's ranking, so dev comes before build whatever their order in the
    // manifest.
    ASSERT_EQ(shown.chips().size(), 2u);
    EXPECT_EQ(shown.chips()[0]->title(), "dev");
    EXPECT_EQ(shown.chips()[1]->title(), "build");

    QTest::mouseClick(shown.chips()[0], Qt::LeftButton);
    // There is no lock file in web, so the chip fills in the npm form of the command.
    EXPECT_EQ(shown.commandField()->text(), "npm run dev");
    EXPECT_TRUE(shown.chips()[0]->isSelected());
    EXPECT_FALSE(shown.chips()[1]->isSelected());
    type(shown.commandField(), " --host");
    // Typing more leaves a command that matches no chip's command exactly, so no chip is selected.
    EXPECT_FALSE(shown.chips()[0]->isSelected());

    // A folder without a manifest: no scripts row at all.
    shown.directoryField()->clear();
    type(shown.directoryField(), "~/api");
    EXPECT_FALSE(shown.scriptsRow()->isVisible());
}

TEST_F(AddItemViewTest, TheCategoryFollowsTheCommandUntilTheUserPicksOne) {
    auto& shown = open();
    type(shown.directoryField(), "~/api");
    type(shown.commandField(), "postgres -D data");
    // No category has been picked yet, so the one suggested for the command is shown, both in the
    // picker and in the glyph's title.
    EXPECT_EQ(shown.effectiveCategory(), ManualItem::suggestedCategory("postgres -D data", false));
    EXPECT_EQ(shown.categoryPicker()->currentText().toStdString(),
              CategoryStyle::of(shown.effectiveCategory(), Language::portuguese).title);
    EXPECT_EQ(shown.glyph()->style().title, CategoryStyle::of(shown.effectiveCategory(), Language::portuguese).title);

    // Activating the third picker entry records server in the form as the user's own choice.
    shown.categoryPicker()->activated(2);
    EXPECT_EQ(form->category(), ProcessCategory::server);
    shown.commandField()->clear();
    type(shown.commandField(), "npm run dev");
    // Once a category has been picked, a new command no longer changes it.
    EXPECT_EQ(shown.categoryPicker()->currentText(), "Servidores");
    EXPECT_EQ(shown.effectiveCategory(), ProcessCategory::server);
}

TEST_F(AddItemViewTest, TheNewGroupFieldShowsOnlyForANewGroupAndKeepsItsText) {
    auto& shown = open();
    EXPECT_FALSE(shown.newGroupField()->isVisible());
    shown.groupPicker()->activated(2);
    ASSERT_EQ(form->group(), AddItemForm::GroupChoice::newGroup());
    EXPECT_TRUE(shown.newGroupField()->isVisible());
    type(shown.newGroupField(), "Shop");
    // Switching back to no group hides the field but keeps its text in the form.
    shown.groupPicker()->activated(0);
    EXPECT_FALSE(shown.newGroupField()->isVisible());
    EXPECT_EQ(form->newGroupName(), "Shop");
}

TEST_F(AddItemViewTest, SuggestionsShowOnlyWhileTheFolderFieldHasTheFocus) {
    auto& shown = open();
    EXPECT_FALSE(shown.suggestionList()->isVisible());
    type(shown.directoryField(), "~/");
    ASSERT_TRUE(shown.suggestionList()->isVisible());
    std::vector<QString> titles;
    for (auto* button : shown.suggestionButtons()) titles.push_back(button->title());
    // The fake home's web folder is offered in its abbreviated form.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "~/web"), titles.end());

    // Moving the focus away hides the list, and giving it back shows the list again.
    shown.commandField()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown.suggestionList()->isVisible());
    shown.directoryField()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown.suggestionList()->isVisible());

    // A click puts the abbreviated folder in, and the named folder is no longer offered.
    auto buttons = shown.suggestionButtons();
    auto web = std::find_if(buttons.begin(), buttons.end(), [](PlainButton* b) { return b->title() == "~/web"; });
    ASSERT_NE(web, buttons.end());
    // A QPointer tracks the clicked button and becomes null once the button is actually destroyed.
    QPointer<PlainButton> clicked(*web);
    QTest::mouseClick(*web, Qt::LeftButton);
    EXPECT_EQ(shown.directoryField()->text(), "~/web");
    for (auto* button : shown.suggestionButtons()) EXPECT_NE(button->title(), "~/web");
    // The button outlives its own click, out of sight; it goes once the event is over.
    ASSERT_FALSE(clicked.isNull());
    EXPECT_FALSE(clicked->isVisible());
    // Flushing deferred deletions destroys the button that was hidden after its click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());

    // Nothing to offer: no list.
    shown.directoryField()->clear();
    // Nothing under the fake home starts with zz, so the list is hidden rather than shown empty.
    type(shown.directoryField(), "~/zz");
    EXPECT_FALSE(shown.suggestionList()->isVisible());
}

TEST_F(AddItemViewTest, EscapeClosesAndTheEntriesStay) {
    auto& shown = open();
    type(shown.commandField(), "make run");
    type(shown.nameField(), "Runner");
    press(shown.nameField(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    // A new view over the same form shows the typed entries, because closing did not reset the
    // form.
    view.reset();
    auto& again = open();
    EXPECT_EQ(again.commandField()->text(), "make run");
    EXPECT_EQ(again.nameField()->text(), "Runner");
}

TEST_F(AddItemViewTest, SavingHandsTheTrimmedEntriesToTheModelAndClearsTheFormAtOnce) {
    auto& shown = open();
    type(shown.commandField(), "  npm run dev\t");
    type(shown.directoryField(), " ~/web ");
    type(shown.nameField(), "  Shop  ");
    // Return in the name field saves without starting, so the registry starts nothing below.
    press(shown.nameField(), Qt::Key_Return);
    EXPECT_EQ(closed, 1);
    // Cleared before the model has done its part.
    EXPECT_EQ(form->command(), "");
    EXPECT_EQ(form->directory(), "");
    EXPECT_EQ(shown.groupPicker()->currentText(), "Nenhum");

    // The model stores the pin after the view has already closed and cleared the form; the test
    // waits until the stored data holds it.
    ASSERT_TRUE(runUntil([&] { return !savedData().pinned.empty(); }));
    const StoredData data = savedData();
    const PinnedItem& pinned = data.pinned.front();
    EXPECT_EQ(pinned.title, "Shop");
    ASSERT_TRUE(pinned.launch);
    EXPECT_EQ(pinned.launch->command, "npm run dev");
    // The stored folder is trimmed and expanded from " ~/web ", and the stored category is node.
    EXPECT_EQ(pinned.launch->workingDirectory, folder / "web");
    EXPECT_EQ(pinned.signature.category, ProcessCategory::node);
    EXPECT_TRUE(registry->started().empty());
    EXPECT_TRUE(model->groups().empty());
}

TEST_F(AddItemViewTest, FolderChooserIsAModalQtDialogThatFillsTheFolder) {
    auto& shown = open();
    QTest::mouseClick(shown.chooseButton(), Qt::LeftButton);
    QFileDialog* chooser = shown.folderChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(chooser->isModal());
    // Selecting a folder under the home stores it abbreviated with a tilde, while a folder outside
    // the home is stored as it is.
    chooser->fileSelected(QString::fromStdString(folder / "api"));
    EXPECT_EQ(form->directory(), "~/api");
    chooser->fileSelected("/srv");
    EXPECT_EQ(form->directory(), "/srv");
    // Rejecting closes the modal dialog before the test ends.
    chooser->reject();
}

// The chip's fill, painted at four pixels per point: inside the capsule (two half discs of half the
// height joined by the straight sides) every pixel is filled, beyond it none is.
TEST(ChipButtonShape, TheChipIsACapsule) {
    for (const char* title : {"dev", "a", "preview"}) {
        SCOPED_TRACE(title);
        ChipButton chip(title);
        chip.setPalette(QPalette(Qt::black, Qt::white));
        // The selected state is the one painted with a fill, so that is what gets measured.
        chip.setSelected(true);
        chip.resize(chip.sizeHint());
        // Four image pixels per point: a chip 20 points high is rendered 80 pixels high.
        constexpr int scale = 4;
        QImage image(chip.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        chip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // the chip alone, no window behind it

        const double radius = chip.height() / 2.0;
        const double width = chip.width();
        int filledOutside = 0, emptyInside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Each pixel is sampled at its centre and converted back to points.
                QPointF point((x + 0.5) / scale, (y + 0.5) / scale);
                // Distance to the capsule's spine, the segment between the two discs' centres.
                double along = std::clamp(point.x(), radius, width - radius);
                double distance = std::hypot(point.x() - along, point.y() - radius);
                int alpha = qAlpha(image.pixel(x, y));
                // A band of 0.4 points on either side of the edge is not checked, leaving room for
                // antialiasing. Inside, alpha below 30 counts as empty; outside, any alpha counts
                // as filled.
                if (distance > radius + 0.4 && alpha > 0) ++filledOutside;
                if (distance < radius - 0.4 && alpha < 30) ++emptyInside;
            }
        EXPECT_EQ(filledOutside, 0);
        EXPECT_EQ(emptyInside, 0);
    }
}

using AddItemRequestTest = AddItemViewTest;

TEST_F(AddItemRequestTest, TakesTheFormsEntriesTrimmedWithTheFolderExpanded) {
    form->setCommand(" \tpostgres -D data ");
    form->setDirectory(" ~/api\t");
    form->setName("   ");
    form->setNewGroupName("  Dados  ");
    form->setGroup(AddItemForm::GroupChoice::newGroup());
    // The second argument asks for the item to be started as soon as it is added.
    AddItemRequest request = AddItemRequest::take(*form, true);
    EXPECT_EQ(request.command, "postgres -D data");
    EXPECT_EQ(request.directory, folder / "api");
    // A blank name falls back to the suggestion, but `customName` stays empty, so detection can
    // still retitle the item later.
    EXPECT_EQ(request.name, form->suggestedName());
    EXPECT_EQ(request.customName, std::nullopt) << "no name typed";
    // No category was picked, so the request takes the one suggested for the command.
    EXPECT_EQ(request.category, ManualItem::suggestedCategory(" \tpostgres -D data ", false));
    EXPECT_TRUE(request.startNow);
    EXPECT_EQ(request.group, AddItemForm::GroupChoice::newGroup());
    EXPECT_EQ(request.newGroupName, "Dados");

    // A category the user picked stays, whatever the command suggests.
    form->setCategory(ProcessCategory::node);
    EXPECT_EQ(AddItemRequest::take(*form, false).category, ProcessCategory::node);

    // A typed name is the title and the user's own name, trimmed.
    form->setName(" \tLoja  ");
    request = AddItemRequest::take(*form, false);
    EXPECT_EQ(request.name, "Loja");
    EXPECT_EQ(request.customName, "Loja");
}

TEST_F(AddItemRequestTest, AStartedItemJoinsAnExistingGroupAndAGoneGroupLeavesItUngrouped) {
    form->setCommand("npm run dev");
    form->setDirectory("~/web");
    ASSERT_TRUE(
        testing::finish(AddItemRequest::perform(QPointer<AppModel>(model.get()), AddItemRequest::take(*form, false))));
    const std::string first = savedData().pinned.at(0).id();
    // A group holding only the first pin, whose id the second request names.
    auto groupID = model->createGroup(first);
    ASSERT_TRUE(groupID);

    form->setCommand("npm run build");
    form->setGroup(AddItemForm::GroupChoice::existing(*groupID));
    ASSERT_TRUE(
        testing::finish(AddItemRequest::perform(QPointer<AppModel>(model.get()), AddItemRequest::take(*form, true))));
    ASSERT_EQ(savedData().pinned.size(), 2u);
    const std::string second = savedData().pinned.at(1).id();
    // This request asked to start, so the registry shows the second pin as started, and the pin
    // joins the group after the first.
    EXPECT_EQ(registry->started(), std::vector<std::string>{second});
    ASSERT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->groups()[0].group.memberIDs, (std::vector<std::string>{first, second}));

    form->setCommand("npm run preview");
    // A random id names no group, so the third pin is saved while the group keeps its two members.
    form->setGroup(AddItemForm::GroupChoice::existing(Uuid::random()));
    ASSERT_TRUE(
        testing::finish(AddItemRequest::perform(QPointer<AppModel>(model.get()), AddItemRequest::take(*form, false))));
    EXPECT_EQ(savedData().pinned.size(), 3u);
    EXPECT_EQ(model->groups()[0].group.memberIDs.size(), 2u);
}

TEST_F(AddItemRequestTest, ANameTypedInTheFormIsTheUsersAndOutlivesDetectionAndRestarts) {
    form->setCommand("python3 -m http.server 18769 --bind 127.0.0.1");
    form->setDirectory("~/api");
    form->setName("  Meu site\t");
    ASSERT_TRUE(
        testing::finish(AddItemRequest::perform(QPointer<AppModel>(model.get()), AddItemRequest::take(*form, false))));
    ASSERT_EQ(savedData().pinned.size(), 1u);
    const PinnedItem added = savedData().pinned.at(0);
    EXPECT_EQ(added.title, "Meu site");
    EXPECT_EQ(added.customName, "Meu site");

    // Running now, and detected under another title: the pin follows the detection, the name stays.
    DetectedItem detected = added.detectedItem();
    detected.title = "http.server";
    detected.ports = {18769};
    detected.isRunning = true;
    // While running, detection reports a different title and the port from the command.
    registry->setItems({detected});
    refresh();
    ASSERT_TRUE(rowOf(added.id()));
    EXPECT_EQ(rowOf(added.id())->title, "Meu site");
    EXPECT_EQ(savedData().pinned.at(0).title, "http.server");
    EXPECT_EQ(savedData().pinned.at(0).customName, "Meu site");

    // A new run of the program reads it back from the file.
    store.reset();
    makeModel();
    refresh();
    EXPECT_EQ(rowOf(added.id())->title, "Meu site");

    // Renamed later, like any pin.
    model->rename(added.id(), "Site");
    EXPECT_EQ(rowOf(added.id())->title, "Site");
    EXPECT_EQ(savedData().pinned.at(0).customName, "Site");
}

TEST_F(AddItemRequestTest, TheSuggestedNameFollowsDetection) {
    form->setCommand("npm run dev");
    form->setDirectory("~/web");
    ASSERT_TRUE(
        testing::finish(AddItemRequest::perform(QPointer<AppModel>(model.get()), AddItemRequest::take(*form, false))));
    const PinnedItem added = savedData().pinned.at(0);
    EXPECT_EQ(added.title, form->suggestedName());
    EXPECT_EQ(added.customName, std::nullopt);

    DetectedItem detected = added.detectedItem();
    detected.title = "vite";
    detected.isRunning = true;
    registry->setItems({detected});
    refresh();
    // With no custom name, the row takes the detected title, and the stored pin still has no
    // custom name.
    EXPECT_EQ(rowOf(added.id())->title, "vite");
    EXPECT_EQ(savedData().pinned.at(0).customName, std::nullopt);
}

} // namespace
} // namespace ruvo
