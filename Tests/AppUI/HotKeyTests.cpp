// The hot-key facility without an X server: stored bindings, the add-item shortcut's text, the
// recorder control. Grabs on a real X server are in HotKeyX11Tests.cpp.

#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/HotKeyRecorder.h"

#include "QtApplication.h"
#include "Support/TemporaryFolder.h"

#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ruvo {
namespace {

using testing::application;
using testing::TemporaryFolder;

// Fixture for the tests without an X server. Members are built in declaration order, so the
// temporary folder exists before the preferences file inside it, and the preferences exist before
// the observer and the hot keys that are built on them. Each test gets a fresh file.
class HotKeyTest : public ::testing::Test {
protected:
    // The constructor body runs only after every member below has been initialized, so the hot
    // keys already exist when the shared application is fetched here.
    HotKeyTest() { application(); }

    TemporaryFolder tmp_{"ruvo-hotkey"};
    Preferences preferences_{tmp_ / "preferences.json"};
    ObservedPreferences observed_{preferences_};
    GlobalHotKeys hotKeys_{observed_, KeyGrabber::forApplication()};
};

// Written as portable text, this combination reads "Ctrl+Shift+A", as the setting test checks.
const QKeyCombination ctrlShiftA(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_A);

// Without X11, registering reports unavailable, the action never runs and the description is
// empty. The stored binding still reads as the default Ctrl+Alt+P.
TEST_F(HotKeyTest, WithoutX11RegistrationIsUnavailableAndTheTextEmpty) {
    EXPECT_FALSE(hotKeys_.isAvailable());
    bool ran = false;
    EXPECT_EQ(AddItemShortcut::registerAction(hotKeys_, [&] { ran = true; }), HotKeyStatus::unavailable);
    EXPECT_EQ(hotKeys_.status("addItem"), HotKeyStatus::unavailable);
    EXPECT_EQ(AddItemShortcut::description(hotKeys_), "");
    // The binding is still the user's, for a session that has X11.
    EXPECT_EQ(hotKeys_.binding(AddItemShortcut::name),
              QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P));
    EXPECT_FALSE(ran);
}

// Each case writes the raw JSON value under "addItem", or removes the key, then reads the binding
// back. Only an empty string means cleared (nullopt). An absent key, a non-string, a list, two
// chords, modifiers alone or unparsable text all give the default. "Ctrl+Alt+P" gives it too,
// because it is the default.
TEST_F(HotKeyTest, StoredBindingIsReadWithTheDefaultForAnythingUnusable) {
    const QKeyCombination byDefault(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P);
    struct Case {
        std::optional<nlohmann::json> stored;
        std::optional<QKeyCombination> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, byDefault},
        {"", std::nullopt},
        {"Ctrl+Shift+A", ctrlShiftA},
        {"Meta+F5", QKeyCombination(Qt::MetaModifier, Qt::Key_F5)},
        {"Ctrl+Alt+P", byDefault},
        {"Ctrl+Shift", byDefault},
        {"Ctrl+A, Ctrl+B", byDefault},
        {"no such keys", byDefault},
        {42, byDefault},
        {nlohmann::json::array({"Ctrl+A"}), byDefault},
    };
    // All cases share one fixture, so each case must overwrite or remove what the previous case
    // left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->dump() : "unset");
        if (c.stored)
            preferences_.set("addItem", *c.stored);
        else
            preferences_.remove("addItem");
        EXPECT_EQ(hotKeys_.binding(AddItemShortcut::name), c.expected);
    }
}

// Setting stores portable text, and clearing stores an empty string rather than removing the key.
// Each of the two calls emits bindingChanged with the shortcut's name as its first argument. A
// separate Preferences on the same path, with a null grabber, then reads the cleared binding back.
TEST_F(HotKeyTest, SettingStoresThePortableTextAndTellsObservers) {
    QSignalSpy changed(&hotKeys_, &GlobalHotKeys::bindingChanged);
    ASSERT_TRUE(hotKeys_.setBinding(AddItemShortcut::name, ctrlShiftA));
    EXPECT_EQ(preferences_.string("addItem"), "Ctrl+Shift+A");
    ASSERT_TRUE(hotKeys_.setBinding(AddItemShortcut::name, std::nullopt));
    EXPECT_EQ(preferences_.string("addItem"), "");
    EXPECT_EQ(hotKeys_.binding(AddItemShortcut::name), std::nullopt);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toString(), "addItem");
    // Another reader of the same preferences sees the cleared binding.
    ObservedPreferences otherPreferences{Preferences(preferences_.path())};
    GlobalHotKeys other(otherPreferences, nullptr);
    EXPECT_EQ(other.binding(AddItemShortcut::name), std::nullopt);
}

// The remover is connected before `doomed` exists, and Qt calls slots in connection order. The
// first change notification therefore destroys `doomed` before its own handler would run. The
// witness shows that the other hot keys are still told, exactly once.
TEST_F(HotKeyTest, GoneDuringANotificationHearsNothingMore) {
    // A listener told of a change before the hot keys removes them; they must not be told after it.
    std::unique_ptr<GlobalHotKeys> doomed;
    QObject remover;
    QObject::connect(&observed_, &ObservedPreferences::changed, &remover, [&] { doomed.reset(); });
    doomed = std::make_unique<GlobalHotKeys>(observed_, nullptr);
    GlobalHotKeys witness(observed_, nullptr);
    QSignalSpy heard(&witness, &GlobalHotKeys::bindingChanged);
    ASSERT_TRUE(preferences_.set("addItem", "Ctrl+Shift+A"));
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(heard.count(), 1);
}

// Shows the recorder and clicks its field, so every test starts while it is recording. The parts
// are found by their object names.
class HotKeyRecorderTest : public HotKeyTest {
protected:
    HotKeyRecorderTest() {
        recorder_.show();
        field()->click();
    }

    QPushButton* field() { return recorder_.findChild<QPushButton*>("hotKeyRecorderField"); }
    QToolButton* clearButton() { return recorder_.findChild<QToolButton*>("hotKeyRecorderClear"); }

    // Base-class members are constructed before this one, so hotKeys_ already exists when the
    // recorder takes it.
    HotKeyRecorder recorder_{hotKeys_, AddItemShortcut::name};
};

// A key with Ctrl, Alt or Meta, or a function key alone, is stored and ends recording. Escape
// cancels and stores nothing. Backspace and Delete store the empty text, which clears the binding.
// A plain or Shift-only letter, or a bare modifier, stores nothing and keeps recording.
TEST_F(HotKeyRecorderTest, RecordsTheNextCombinationOrCancelsOrClears) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<std::string> stored; // absent: nothing stored
        bool stillRecording;
    };
    const std::vector<Case> cases = {
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+A", false},
        {Qt::Key_Tab, Qt::AltModifier, "Alt+Tab", false},
        {Qt::Key_K, Qt::MetaModifier, "Meta+K", false},
        {Qt::Key_F5, Qt::NoModifier, "F5", false},
        {Qt::Key_Escape, Qt::NoModifier, std::nullopt, false},
        {Qt::Key_Backspace, Qt::NoModifier, "", false},
        {Qt::Key_Delete, Qt::NoModifier, "", false},
        {Qt::Key_A, Qt::ShiftModifier, std::nullopt, true},
        {Qt::Key_A, Qt::NoModifier, std::nullopt, true},
        {Qt::Key_Control, Qt::ControlModifier, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, Qt::Key(c.key))).toString().toStdString());
        // The key is removed before each case, so an absent key shows that this case stored
        // nothing.
        preferences_.remove("addItem");
        // Cases that end recording need another click before the next key.
        if (!recorder_.isRecording()) field()->click();
        ASSERT_TRUE(recorder_.isRecording());
        QTest::keyClick(&recorder_, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(recorder_.isRecording(), c.stillRecording);
        auto stored = preferences_.string("addItem");
        EXPECT_EQ(stored ? std::optional<std::string>(*stored) : std::nullopt, c.stored);
    }
}

// A binding set through the hot keys rather than the recorder still updates the field. The
// ampersand is doubled so the button shows it instead of treating it as a mnemonic. Clearing
// stores "", shows an em dash and disables the clear button.
TEST_F(HotKeyRecorderTest, ShowsTheBindingAndFollowsOtherWriters) {
    QTest::keyClick(&recorder_, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field()->text(), QKeySequence(ctrlShiftA).toString(QKeySequence::NativeText));
    EXPECT_TRUE(clearButton()->isEnabled());

    // An ampersand key is shown as itself, not read as a mnemonic.
    hotKeys_.setBinding(AddItemShortcut::name, QKeyCombination(Qt::ControlModifier, Qt::Key_Ampersand));
    EXPECT_EQ(field()->text(), "Ctrl+&&");

    clearButton()->click();
    EXPECT_EQ(preferences_.string("addItem"), "");
    EXPECT_EQ(field()->text(), "\u2014");
    EXPECT_FALSE(clearButton()->isEnabled());
}

// A real active window with a second focusable button is needed for focus to move. Once focus
// leaves, recording stops, and a later Ctrl+B stores nothing at all, not even an empty string.
TEST_F(HotKeyTest, LosingFocusEndsRecordingWithoutStoring) {
    QWidget window;
    auto* recorder = new HotKeyRecorder(hotKeys_, AddItemShortcut::name, &window);
    auto* elsewhere = new QPushButton(&window);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    recorder->findChild<QPushButton*>("hotKeyRecorderField")->click();
    ASSERT_TRUE(recorder->hasFocus());
    elsewhere->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(recorder->isRecording());
    QTest::keyClick(elsewhere, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(preferences_.value("addItem").has_value());
}

} // namespace
} // namespace ruvo
