// The settings window on the offscreen platform: one window for the life of the process, hidden on
// close, centred only when it was hidden; Ctrl+, from any window; the taskbar icon preference applied
// after start-up and on every change.
#include "App/AppDelegate.h"
#include "App/SettingsShortcut.h"
#include "App/SettingsWindowController.h"

#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/Settings/SettingsView.h"
#include "AppUI/Support/HotKeyRecorder.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PopoverHeader.h"
#include "AppUI/Views/PopoverView.h"
#include "ShellTestSupport.h"
#include "Support/ReadOnlyFolder.h"
#include "Support/TemporaryFolder.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

// The controller is given a factory for a fixed 440x300 view and the Portuguese language, so
// sizes, positions and the title are predictable.
class SettingsWindowControllerTest : public ::testing::Test {
protected:
    // Makes sure the shared test application exists; the tests rely on the controller making no
    // window until its first show.
    SettingsWindowControllerTest() { testing::application(); }

    // Each call of the factory is counted in made, so a test can prove the view is built once and
    // then reused.
    SettingsWindowController window{[this] {
                                        ++made;
                                        auto view = std::make_unique<QWidget>();
                                        view->setFixedSize(440, 300);
                                        return view;
                                    },
                                    Language::portuguese};
    int made = 0;
};

// Top-left point that puts the window's centre on the centre of the primary screen's available
// area. For example, an area at 0,0 of 1024x768 has its centre at (511,383), so a 440x300 window
// goes to (291,233).
QPoint centred(const QWidget& window) {
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return area.center() - QPoint(window.width() / 2, window.height() / 2);
}

TEST_F(SettingsWindowControllerTest, OneWindowMadeAtFirstShowHiddenOnCloseAndCentredOnlyWhenItWasHidden) {
    EXPECT_EQ(window.window(), nullptr);
    window.show();
    QWidget* shown = window.window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), "Ajustes do Ruvo");
    EXPECT_EQ(shown->pos(), centred(*shown));
    // Titled and closable, neither minimised nor resized.
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
    // The window takes exactly the view's fixed size, so no margin is added around the view.
    EXPECT_EQ(shown->size(), QSize(440, 300));
    EXPECT_FALSE(shown->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(shown->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(shown->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // A second show only raises it, where the user put it.
    shown->move(30, 40);
    window.show();
    EXPECT_EQ(window.window(), shown);
    EXPECT_EQ(shown->pos(), QPoint(30, 40));

    // Closed: hidden, kept; the next show centres the same window and view again.
    QWidget* view = window.view();
    // The close is accepted, yet window() still returns the same pointer afterwards: closing only
    // hides the window.
    EXPECT_TRUE(shown->close());
    EXPECT_FALSE(shown->isVisible());
    window.show();
    EXPECT_EQ(window.window(), shown);
    EXPECT_EQ(window.view(), view);
    // The factory is not called again after a close.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(shown->pos(), centred(*shown));
    EXPECT_EQ(shown->size(), QSize(440, 300));
}

TEST_F(SettingsWindowControllerTest, TheWindowGrowsWithALineTheFormGainsFitsItAgainWhenItGoesAndKeepsItsWidth) {
    window.show();
    QWidget* shown = window.window();
    QSize before = shown->size();
    auto* line = new QWidget;
    line->setFixedHeight(40);
    auto* layout = new QVBoxLayout;
    // Clears the height limits the factory set, so the view can take a layout and a new height.
    window.view()->setMaximumHeight(QWIDGETSIZE_MAX);
    window.view()->setMinimumHeight(0);
    window.view()->setLayout(layout);
    layout->addWidget(line);
    window.view()->setFixedHeight(before.height() + 40);
    // The window may follow the view only once pending events are processed, hence the wait; with
    // the 300 high view it must reach 340.
    EXPECT_TRUE(testing::runUntil([&] { return shown->height() == before.height() + 40; }));
    EXPECT_EQ(shown->width(), before.width());
    // After resizing itself, the window is fixed-size again (min equals max), so the user still
    // cannot resize it.
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());

    // The line goes: no room is left over between the form's parts.
    line->hide();
    window.view()->setFixedHeight(before.height());
    EXPECT_TRUE(testing::runUntil([&] { return shown->height() == before.height(); })) << shown->height();
    EXPECT_EQ(shown->width(), before.width());
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
}

TEST_F(SettingsWindowControllerTest, CtrlCommaFromAnyWindowOfTheApplication) {
    int opened = 0;
    SettingsShortcut shortcut([&] { ++opened; });
    QWidget other;
    auto* field = new QLineEdit(&other);
    other.show();
    field->setFocus();
    // The key goes to a line edit in an unrelated window, so the shortcut must act
    // application-wide.
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(testing::runUntil([&] { return opened == 1; }));
    EXPECT_EQ(field->text(), "") << "the key went to the settings, not into the field";
    // Neither a plain comma nor Ctrl+Shift+comma opens the settings; the field's single "," shows
    // that only the plain comma was typed.
    QTest::keyClick(field, Qt::Key_Comma);
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    // Lets any queued activation run before opened is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(field->text(), ",");
}

TEST_F(SettingsWindowControllerTest, ARecorderThatIsRecordingTakesCtrlCommaAsItsBinding) {
    int opened = 0;
    SettingsShortcut shortcut([&] { ++opened; });
    testing::TemporaryFolder folder("ruvo-settings-key");
    ObservedPreferences preferences{Preferences(folder / "preferences.json")};
    GlobalHotKeys hotKeys(preferences, nullptr);
    HotKeyRecorder recorder(hotKeys, AddItemShortcut::name);
    recorder.show();
    // While recording, the recorder takes precedence over the application-wide shortcut.
    recorder.startRecording();
    recorder.setFocus();
    QTest::keyClick(&recorder, Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0);
    // The combination is stored as the binding under AddItemShortcut::name.
    EXPECT_EQ(hotKeys.binding(AddItemShortcut::name), QKeyCombination(Qt::ControlModifier, Qt::Key_Comma));
}

using SettingsShellTest = testing::ShellTest;

TEST_F(SettingsShellTest, TheTaskbarIconPreferenceIsAppliedAfterStartUpAndOnEveryChange) {
    Preferences(preferencesPath()).set("showDockIcon", true);
    launch();
    QSignalSpy changes(delegate.get(), &AppDelegate::showsDockIconChanged);
    // Just after launch the icon is still off, so the stored preference is applied only once
    // start-up has returned.
    EXPECT_FALSE(delegate->showsDockIcon()) << "applied once start-up has returned";
    ASSERT_TRUE(testing::runUntil([&] { return delegate->showsDockIcon(); }));
    EXPECT_TRUE(delegate->settingsWindow().showsInTaskbar());
    // One change signal for each change of the preference.
    EXPECT_EQ(changes.count(), 1);

    // Written through a separate Preferences on the same file; the running delegate picks the
    // change up, as the wait shows.
    Preferences(preferencesPath()).set("showDockIcon", false);
    ASSERT_TRUE(testing::runUntil([&] { return !delegate->showsDockIcon(); }));
    EXPECT_FALSE(delegate->settingsWindow().showsInTaskbar());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(SettingsShellTest, TheTaskbarIconTurnedOnFromThePopoverMenuTakesTheLineItCouldNotBeStoredAndTheWindowFitsAgain) {
    launch();
    ASSERT_TRUE(delegate->popover()->isShown());
    auto* popover = dynamic_cast<PopoverView*>(delegate->popover()->content());
    ASSERT_NE(popover, nullptr);
    delegate->settingsWindow().show();
    auto* view = dynamic_cast<SettingsView*>(delegate->settingsWindow().view());
    ASSERT_NE(view, nullptr);
    QWidget* window = delegate->settingsWindow().window();
    const QSize fitted = window->size();

    {
        // The preferences' folder is read-only only inside this block, so storing the switch's
        // change fails here and succeeds again later.
        testing::ReadOnlyFolder readOnly(folder / "config/Ruvo");
        ASSERT_TRUE(readOnly.holds()) << "no way to make the preferences' folder read-only here";
        QTest::mouseClick(view->dockIconSwitch(), Qt::LeftButton);
    }
    // When the store fails, the switch stays off and an error line is shown, and the window grows
    // to make room for that line.
    EXPECT_TRUE(view->dockIconErrorLine()->isVisibleTo(view));
    EXPECT_FALSE(view->dockIconSwitch()->isOn());
    ASSERT_TRUE(testing::runUntil([&] { return window->height() > fitted.height(); }));

    // Writable again, the icon is turned on from the popover's menu.
    emit popover->header()->menu()->aboutToShow();
    popover->header()->action("Mostrar ícone no Dock")->trigger();
    // The form's switch follows a change made from the popover, and its error line goes away.
    ASSERT_TRUE(testing::runUntil([&] { return view->dockIconSwitch()->isOn(); }));
    EXPECT_FALSE(view->dockIconErrorLine()->isVisibleTo(view));
    // With the error line hidden, the window shrinks back to its earlier fitted size.
    EXPECT_TRUE(testing::runUntil([&] { return window->size() == fitted; })) << window->height();
}

TEST_F(SettingsShellTest, CtrlCommaInThePopoverOpensTheSettingsForm) {
    launch();
    ASSERT_TRUE(delegate->popover()->isShown());
    QWidget* content = delegate->popover()->content();
    ASSERT_NE(content, nullptr);
    // Activates the popover's window so the key press reaches the popover.
    content->activateWindow();
    QTest::keyClick(content, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(testing::runUntil(
        [&] { return delegate->settingsWindow().window() && delegate->settingsWindow().window()->isVisible(); }));
    // The delegate's own factory gives the settings window a SettingsView.
    EXPECT_NE(dynamic_cast<SettingsView*>(delegate->settingsWindow().view()), nullptr);
}

} // namespace
} // namespace ruvo
