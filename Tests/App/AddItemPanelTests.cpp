// The add-item panel of the shell, driven with Qt Test on the offscreen platform: typing and saving
// adds the item to the model and the store file, the keys save, start and close, the panel keeps its
// top edge, and it sits where the table of screens says.
#include "App/AddItemPanel.h"
#include "App/AppDelegate.h"
#include "AppUI/AddItem/AddItemView.h"

#include "AppModel/ModelTestSupport.h"
#include "AppUI/QtApplication.h"
#include "Support/LogCapture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using testing::runUntil;

// The expected corners follow x = left + (available width − panel width) / 2 and y = top + 0.22 ×
// available height. For the first case, x = (1440 − 560) / 2 = 440 and y = 25 + 0.22 × 875 =
// 217.5; for the one above, y = −1000 + 220 = −780.
TEST(AddItemPanelPlacement, CentredAcrossTheScreenWithTheTopTwentyTwoPercentDown) {
    struct Case {
        QRectF available;
        double width;
        QPointF topLeft;
    };
    const std::vector<Case> cases{
        // 1440 × 900 with a 25-point bar at the top: the top edge 682.5 above the bottom of the
        // available area, counted upwards, is 217.5 down.
        {QRectF(0, 25, 1440, 875), 560, QPointF(440, 217.5)},
        {QRectF(0, 0, 1280, 800), 560, QPointF(360, 176)},
        // A second screen to the right, and one above the first.
        {QRectF(1440, 0, 1920, 1080), 560, QPointF(2120, 237.6)},
        {QRectF(0, -1000, 1000, 1000), 560, QPointF(220, -780)},
        // A panel at the bottom takes nothing from the top.
        {QRectF(0, 0, 1280, 760), 560, QPointF(360, 167.2)},
    };
    // The tolerance absorbs rounding in products such as 0.22 × 1080, which binary doubles do not
    // hold exactly.
    for (const auto& c : cases) {
        QPointF place = AddItemPanelController::placement(c.available, c.width);
        EXPECT_NEAR(place.x(), c.topLeft.x(), 1e-9);
        EXPECT_NEAR(place.y(), c.topLeft.y(), 1e-9);
    }
}

// Each test gets a launched shell with no tray and the popover closed, over a folder holding a
// small web project.
class AddItemPanelTest : public testing::ModelTest {
protected:
    AddItemPanelTest() {
        testing::application();
        folder.makeFolder("web");
        // The dev script makes the form show a scripts row once a test types "~/web" as the
        // directory, which is what makes the form grow in the top-edge test.
        folder.write("web/package.json", R"({"name":"shop","scripts":{"dev":"vite"}})");
        AppDelegateOptions options;
        options.clock = clock;
        options.widgetStore = SharedStore(folder / "container");
        options.bridge.reloadTimelines = [] {};
        // With no tray the launch opens the popover as a window; it is closed right after, so the
        // panel starts with nothing else shown.
        options.trayAvailable = [] { return false; };
        delegate = std::make_unique<AppDelegate>(newModel(), Preferences(preferencesPath()), std::move(options));
        delegate->applicationDidFinishLaunching();
        delegate->closePopover();
        model = &delegate->model();
    }
    // The delegate goes first, then pending deferred deletions are run, so objects it handed to
    // deleteLater die before the fixture's model and folder do.
    ~AddItemPanelTest() override {
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the panel and lets queued events run so layout and focus settle. The view is fetched
    // only afterwards because the panel is made at first use.
    AddItemView& open() {
        delegate->showAddItemPanel();
        EXPECT_TRUE(panel().isVisible());
        QCoreApplication::processEvents();
        return *delegate->addItemPanel()->view();
    }
    QWidget& panel() { return *delegate->addItemPanel()->panel(); }
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
    // Reads the store file, not the model, and returns the first group with that exact name, or
    // nothing when there is none.
    std::optional<ItemGroup> storedGroup(const std::string& name) {
        for (const auto& group : savedData().groups)
            if (group.name == name) return group;
        return std::nullopt;
    }

    testing::LogCapture log;
    std::unique_ptr<AppDelegate> delegate;
    AppModel* model = nullptr;
};

// Ctrl+Return both saves and starts. The last picker entry asks for a new group, and the padded
// name is expected back trimmed to "Shop".
TEST_F(AddItemPanelTest, TypingAndCtrlReturnAddsAStartedItemInANewGroup) {
    ASSERT_EQ(delegate->addItemPanel(), nullptr) << "made at first use";
    auto& view = open();
    EXPECT_TRUE(view.commandField()->hasFocus());
    type(view.commandField(), "npm run dev");
    type(view.directoryField(), "~/web");
    view.groupPicker()->activated(view.groupPicker()->count() - 1);
    type(view.newGroupField(), "  Shop  ");
    QTest::keyClick(view.newGroupField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(panel().isVisible());

    // Saving reaches the store file later, so the test waits for it before reading.
    ASSERT_TRUE(runUntil([&] { return storedGroup("Shop").has_value(); }));
    auto data = savedData();
    ASSERT_EQ(data.pinned.size(), 1u);
    const std::string id = data.pinned[0].id();
    EXPECT_EQ(storedGroup("Shop")->memberIDs, std::vector<std::string>{id});
    EXPECT_EQ(registry->started(), std::vector<std::string>{id});
    ASSERT_EQ(model->groups().size(), 1u);
    EXPECT_EQ(model->groups()[0].group.name, "Shop");
    EXPECT_FALSE(model->renamingID());
    bool listed = false;
    for (const auto& row : model->rows()) listed |= row.id() == id;
    EXPECT_TRUE(listed);

    // Open again: an empty form whose group is "Nenhum".
    auto& again = open();
    EXPECT_EQ(again.commandField()->text(), "");
    EXPECT_EQ(again.groupPicker()->currentText(), "Nenhum");
}

// Plain Return saves without starting. A new group left without a name is stored as "Novo grupo",
// and a second item picked into that group joins it under the same id, so no second group appears.
TEST_F(AddItemPanelTest, ReturnSavesWithoutStartingIntoAnExistingGroupOrANamelessNewOne) {
    auto& view = open();
    type(view.commandField(), "npm run dev");
    type(view.directoryField(), "~/web");
    view.groupPicker()->activated(view.groupPicker()->count() - 1);
    QTest::keyClick(view.commandField(), Qt::Key_Return);
    EXPECT_FALSE(panel().isVisible());
    ASSERT_TRUE(runUntil([&] { return storedGroup("Novo grupo").has_value(); }));
    EXPECT_TRUE(registry->started().empty());
    const Uuid groupID = storedGroup("Novo grupo")->id;

    // The same view object is reused, so the earlier reference stays valid after reopening.
    open();
    type(view.commandField(), "npm run build");
    type(view.directoryField(), "~/web");
    type(view.nameField(), "Build");
    // Nenhum, divider, the group.
    ASSERT_EQ(view.groupPicker()->itemText(2), "Novo grupo");
    view.groupPicker()->activated(2);
    // The keypad Enter key saves just as Return does.
    QTest::keyClick(view.nameField(), Qt::Key_Enter);
    ASSERT_TRUE(runUntil([&] { return storedGroup("Novo grupo")->memberIDs.size() == 2; }));
    EXPECT_EQ(storedGroup("Novo grupo")->id, groupID);
    EXPECT_TRUE(registry->started().empty());
    EXPECT_EQ(savedData().groups.size(), 1u);
}

// Escape hides the panel without saving, and the text already typed is still in the form when it
// opens again.
TEST_F(AddItemPanelTest, EscapeClosesAndTheTypedTextWaitsForTheNextOpening) {
    auto& view = open();
    type(view.commandField(), "make serve");
    QTest::keyClick(view.commandField(), Qt::Key_Escape);
    EXPECT_FALSE(panel().isVisible());
    open();
    EXPECT_EQ(view.commandField()->text(), "make serve");
    EXPECT_TRUE(savedData().pinned.empty());
}

// pinnedTop is the y the panel keeps while its height changes, so growth goes downwards only.
TEST_F(AddItemPanelTest, TheTopEdgeStaysWhenTheGroupNameFieldAppearsAndFollowsADrag) {
    auto& view = open();
    const int top = panel().y();
    ASSERT_EQ(delegate->addItemPanel()->pinnedTop(), top);
    const int height = panel().height();
    type(view.directoryField(), "~/web");
    QCoreApplication::processEvents();
    // The scripts row and the suggestions make the form taller, downwards.
    ASSERT_TRUE(runUntil([&] { return panel().height() > height; }));
    EXPECT_EQ(panel().y(), top);
    const int taller = panel().height();
    view.groupPicker()->activated(view.groupPicker()->count() - 1);
    QCoreApplication::processEvents();
    EXPECT_GE(panel().height(), taller);
    EXPECT_EQ(panel().y(), top);

    // Dragged elsewhere: later size changes keep the new top; the next showing places it again.
    panel().move(panel().x() + 30, top + 50);
    // A move updates the pinned top at once.
    EXPECT_EQ(delegate->addItemPanel()->pinnedTop(), top + 50);
    // Entry 0 is "Nenhum", which removes the group name field; the panel shrinks but keeps the
    // dragged top.
    view.groupPicker()->activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel().y(), top + 50);
    // Showing again places the panel afresh, back at the original top.
    open();
    EXPECT_EQ(panel().y(), top);
}

// Focus going to a modal dialog leaves the panel shown, while focus going to any other window
// hides it.
TEST_F(AddItemPanelTest, LosingTheKeyboardHidesThePanelUnlessAModalWindowTookIt) {
    open();
    QMessageBox alert(QMessageBox::Information, "Ruvo", "alert");
    alert.setModal(true);
    alert.show();
    alert.activateWindow();
    QCoreApplication::processEvents();
    // Activation is asynchronous, so the test waits until the alert really is the active modal
    // widget before checking the panel.
    ASSERT_TRUE(runUntil([&] { return QApplication::activeModalWidget() == &alert; }));
    EXPECT_TRUE(panel().isVisible());
    alert.hide();

    open();
    ASSERT_TRUE(runUntil([&] { return panel().isActiveWindow(); }));
    QWidget other;
    other.show();
    other.activateWindow();
    EXPECT_TRUE(runUntil([&] { return !panel().isVisible(); }));
}

// The offscreen platform is not X11, so the add-item key is reported unavailable, and the reason
// is logged exactly once.
TEST_F(AddItemPanelTest, WithoutX11TheHotKeyReportsItselfUnavailable) {
    EXPECT_FALSE(delegate->hotKeys().isAvailable());
    EXPECT_EQ(delegate->hotKeys().status("addItem"), HotKeyStatus::unavailable);
    EXPECT_EQ(log.count("com.kesp.ruvo.popover",
                        "system-wide hot keys are unavailable without X11: the add-item hot key is not registered"),
              1);
}

} // namespace
} // namespace ruvo
