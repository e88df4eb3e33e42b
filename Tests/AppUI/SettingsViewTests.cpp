// The settings form over real preferences, a real autostart entry in a temporary folder and a stand-in
// login service for the branch this desktop never takes (approval required).
#include "AppUI/Settings/SettingsView.h"

#include "AppUI/AddItem/AddItemShortcut.h"
#include "AppUI/BareModel.h"
#include "AppUI/QtApplication.h"
#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/HotKeyRecorder.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/PushButton.h"
#include "AppUI/Views/ViewContext.h"
#include "Platform/LoginItemAutostart.h"
#include "ProcessCore/Control/ProcessTerminator.h"
#include "Support/Files.h"
#include "Support/LogCapture.h"
#include "Support/ReadOnlyFolder.h"
#include "Support/TemporaryFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

namespace ruvo {
namespace {

namespace fs = std::filesystem;

// A login service whose answers the test sets.
class FakeLoginItem : public LoginItem {
public:
    // The status the fake reports until registering or unregistering changes it.
    Status current = Status::notRegistered;
    // What registering leaves; absent: the request fails with `failure`.
    std::optional<Status> afterRegister = Status::enabled;
    // Returned by registerItem only when afterRegister is empty.
    std::error_code failure = std::make_error_code(std::errc::permission_denied);
    // Counts requests to open the system's settings, so tests can check when the form sends the
    // user there.
    int settingsOpened = 0;
    // Counts register and unregister requests alike.
    int calls = 0;

    Status status() const override { return current; }
    std::expected<void, std::error_code> registerItem() override {
        ++calls;
        // An empty afterRegister stands for a failed request and leaves `current` as it was.
        if (!afterRegister) return std::unexpected(failure);
        current = *afterRegister;
        return {};
    }
    std::expected<void, std::error_code> unregisterItem() override {
        ++calls;
        current = Status::notRegistered;
        return {};
    }
    void openSystemSettings() override { ++settingsOpened; }
};

class SettingsViewTest : public ::testing::Test {
protected:
    // The Qt application must exist before any widget, and members such as the observed
    // preferences, are built.
    SettingsViewTest() { testing::application(); }

    std::unique_ptr<SettingsView> makeView(LoginItem& login, AppLanguage atLaunch = AppLanguage::automatic,
                                           Language language = Language::portuguese) {
        // Forms made here all share the fixture's preferences and hot keys, so a second form reads
        // what the first stored.
        return makeViewOver(observed, hotKeys, login, atLaunch, language);
    }
    std::unique_ptr<SettingsView> makeViewOver(ObservedPreferences& over, GlobalHotKeys& keys, LoginItem& login,
                                               AppLanguage atLaunch = AppLanguage::automatic,
                                               Language language = Language::portuguese) {
        // The relaunch service only counts calls, so pressing the restart button never ends the
        // test process.
        SettingsView::Services services{over, login, keys, atLaunch, [this] { ++relaunches; }};
        // Each form gets its own model whose preferences live apart from the ones under test,
        // built in the requested interface language.
        models.push_back(testing::bareModel(Preferences(folder / "model.json"), language));
        contexts.push_back(std::make_unique<ViewContext>(*models.back(), *timeline));
        auto view = std::make_unique<SettingsView>(*contexts.back(), std::move(services));
        view->show();
        return view;
    }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void choose(QComboBox* picker, int index) {
        picker->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only on user choices;
        // emitting it imitates a user picking the entry.
        emit picker->activated(index);
    }
    // A hidden error line counts as saying nothing, even if it still holds an earlier text.
    std::string loginError(const SettingsView& view) {
        return view.loginErrorLine()->isVisibleTo(&view) ? view.loginErrorLine()->text().toStdString() : "";
    }

    // Declaration order is construction order: the folder comes before the preferences file inside
    // it, and the observed preferences and hot keys come after what they wrap.
    testing::TemporaryFolder folder{"ruvo-settings"};
    Preferences preferences{folder / "preferences.json"};
    ObservedPreferences observed{preferences};
    GlobalHotKeys hotKeys{observed, nullptr};
    std::unique_ptr<AnimationTimeline> timeline{AnimationTimeline::manual()};
    // The forms' contexts, over models of their language; they outlive the forms.
    std::vector<std::unique_ptr<AppModel>> models;
    std::vector<std::unique_ptr<ViewContext>> contexts;
    // The autostart entry is written below the temporary folder's "config", so the test never
    // touches the real desktop configuration.
    LoginItemAutostart autostart{"/opt/ruvo/bin/ruvo", [this] { return std::string(folder / "config"); }};
    int relaunches = 0;
};

// Uses the real autostart entry: the switch creates and removes the desktop file, and a new form
// reads its state from the disk.
TEST_F(SettingsViewTest, TheAutostartEntryAppearsAndDisappearsWithTheSwitch) {
    auto view = makeView(autostart);
    EXPECT_FALSE(view->loginSwitch()->isOn());
    click(view->loginSwitch());
    EXPECT_TRUE(fs::exists(folder / "config/autostart/ruvo.desktop"));
    EXPECT_TRUE(view->loginSwitch()->isOn());
    EXPECT_EQ(loginError(*view), "");

    // A new form reads the entry back.
    EXPECT_TRUE(makeView(autostart)->loginSwitch()->isOn());

    // The first form is switched off after a second form has already read the entry as on.
    click(view->loginSwitch());
    EXPECT_FALSE(fs::exists(folder / "config/autostart/ruvo.desktop"));
    EXPECT_FALSE(view->loginSwitch()->isOn());
}

TEST_F(SettingsViewTest, AFolderThatCannotBeMadeShowsItsCauseInTheInterfacesLanguageAndTheSwitchStaysOff) {
    // A plain file where the autostart folder must go makes creating the folder fail.
    testing::writeFile(folder / "config/autostart", "not a folder");
    auto english = makeView(autostart, AppLanguage::automatic, Language::english);
    click(english->loginSwitch());
    EXPECT_FALSE(english->loginSwitch()->isOn());
    // The same failure is worded in the language of the form's model, English here and Portuguese
    // below.
    EXPECT_EQ(loginError(*english), "Could not change: There is a file where a folder should be.");

    auto view = makeView(autostart);
    // The height is taken before the failure so that the error line can be shown to add room
    // rather than overlap.
    int heightBefore = view->sizeHint().height();
    click(view->loginSwitch());
    EXPECT_FALSE(view->loginSwitch()->isOn());
    EXPECT_EQ(loginError(*view), "Não foi possível alterar: Há um arquivo onde deveria estar uma pasta.");
    EXPECT_GT(view->sizeHint().height(), heightBefore) << "the line takes room of its own";

    // Succeeding after a failure clears the text.
    fs::remove(folder / "config/autostart");
    // With the blocking file removed, the same switch succeeds and the earlier text is hidden.
    click(view->loginSwitch());
    EXPECT_TRUE(view->loginSwitch()->isOn());
    EXPECT_EQ(loginError(*view), "");
}

// Uses the fake because the real autostart entry never reports that approval is needed.
TEST_F(SettingsViewTest, AnApprovalTheSystemAsksForShowsTheHintUntilTheSwitchIsFlippedAgain) {
    FakeLoginItem login;
    // Registering succeeds but leaves the item awaiting approval, so the switch stays off and the
    // user is sent to the settings once.
    login.afterRegister = LoginItem::Status::requiresApproval;
    auto view = makeView(login);
    click(view->loginSwitch());
    EXPECT_FALSE(view->loginSwitch()->isOn());
    EXPECT_EQ(loginError(*view),
              "Aprove o Ruvo nas configurações do sistema para programas abertos ao iniciar sessão.");
    EXPECT_EQ(login.settingsOpened, 1);

    // Approved elsewhere: coming back to the application shows it; the hint stays.
    login.current = LoginItem::Status::enabled;
    // Becoming the active application makes the form reread the status; the switch turns on, and
    // the hint is kept until the switch is flipped.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(view->loginSwitch()->isOn());
    EXPECT_NE(loginError(*view), "");

    // Turning it off never opens the settings, whatever the status.
    login.current = LoginItem::Status::requiresApproval;
    click(view->loginSwitch());
    EXPECT_EQ(login.settingsOpened, 1);
    EXPECT_EQ(loginError(*view), "");

    // A failure with approval required: the hint replaces the failure's text.
    login.afterRegister.reset();
    login.current = LoginItem::Status::requiresApproval;
    click(view->loginSwitch());
    EXPECT_EQ(loginError(*view),
              "Aprove o Ruvo nas configurações do sistema para programas abertos ao iniciar sessão.");
    EXPECT_EQ(login.settingsOpened, 2);

    // A plain failure.
    login.current = LoginItem::Status::notRegistered;
    click(view->loginSwitch());
    EXPECT_EQ(loginError(*view), "Não foi possível alterar: Sem permissão para gravar na pasta de início automático.");
    EXPECT_FALSE(view->loginSwitch()->isOn());
}

TEST_F(SettingsViewTest, EveryCauseOfAFailureIsSaidInTheInterfacesLanguage) {
    struct Case {
        std::error_code error;
        std::string portuguese;
        std::string english;
    };
    // Most causes are generic error codes; EISDIR is given in the system category to show that
    // both categories map to the same text.
    auto code = [](int number) { return std::error_code(number, std::generic_category()); };
    const std::vector<Case> cases{
        {code(ENOTDIR), "Há um arquivo onde deveria estar uma pasta.", "There is a file where a folder should be."},
        {code(EEXIST), "Há um arquivo onde deveria estar uma pasta.", "There is a file where a folder should be."},
        {std::error_code(EISDIR, std::system_category()),
         "Há uma pasta onde deveria estar o arquivo de início automático.",
         "There is a folder where the autostart file should be."},
        {code(EACCES), "Sem permissão para gravar na pasta de início automático.",
         "No permission to write to the autostart folder."},
        {code(EPERM), "Sem permissão para gravar na pasta de início automático.",
         "No permission to write to the autostart folder."},
        {code(EROFS), "O disco é somente leitura.", "The disk is read-only."},
        {code(ENOSPC), "Não há espaço livre no disco.", "There is no free space on the disk."},
        {code(EDQUOT), "Não há espaço livre no disco.", "There is no free space on the disk."},
        {code(EIO), "O arquivo de início automático não pôde ser alterado.",
         "The autostart file could not be changed."},
    };
    // Each case uses a new fake whose registration always fails with the case's code, then checks
    // one form in each language.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.message());
        FakeLoginItem login;
        login.afterRegister.reset();
        login.failure = c.error;
        auto portuguese = makeView(login);
        click(portuguese->loginSwitch());
        EXPECT_EQ(loginError(*portuguese), "Não foi possível alterar: " + c.portuguese);
        // The English form is checked against the same fake, whose status stayed not registered
        // after the failure, so the switch stays off.
        auto english = makeView(login, AppLanguage::automatic, Language::english);
        click(english->loginSwitch());
        EXPECT_EQ(loginError(*english), "Could not change: " + c.english);
        EXPECT_FALSE(english->loginSwitch()->isOn());
    }
}

// With an empty preferences file the form shows the defaults, and merely opening it must not
// create the file.
TEST_F(SettingsViewTest, WithNothingStoredTheFormShowsTheDefaultsAndWritesNothing) {
    auto view = makeView(autostart);
    EXPECT_FALSE(view->dockIconSwitch()->isOn());
    EXPECT_FALSE(view->desktopPanelSwitch()->isOn());
    EXPECT_EQ(view->windowModePicker()->currentText(), "Como app");
    EXPECT_FALSE(view->windowModePicker()->isEnabled());
    // The grace period picker lists five fixed choices, with 5 s selected by default.
    EXPECT_EQ(view->gracePeriodPicker()->currentText(), "5 s");
    EXPECT_EQ(view->languagePicker()->currentText().toStdString(), "Automático (sistema)");
    EXPECT_FALSE(view->restartButton()->isVisibleTo(view.get()));
    std::vector<std::string> graces;
    for (int i = 0; i < view->gracePeriodPicker()->count(); ++i)
        graces.push_back(view->gracePeriodPicker()->itemText(i).toStdString());
    EXPECT_EQ(graces, (std::vector<std::string>{"2 s", "5 s", "10 s", "15 s", "30 s"}));
    // Opening the form writes nothing, so the preferences file does not exist yet.
    EXPECT_FALSE(fs::exists(preferences.path()));
}

// For each row: make the change, read the raw value back through a new Preferences over the same
// path, then confirm a new form shows it.
TEST_F(SettingsViewTest, EachPreferenceIsStoredAndReadBack) {
    struct Case {
        const char* name;
        std::function<void(SettingsView&)> change;
        std::string key;
        nlohmann::json stored;
        std::function<bool(SettingsView&)> shows;
    };
    const Case cases[] = {
        {"taskbar icon", [](SettingsView& v) { click(v.dockIconSwitch()); }, "showDockIcon", true,
         [](SettingsView& v) { return v.dockIconSwitch()->isOn(); }},
        {"desktop panel", [](SettingsView& v) { click(v.desktopPanelSwitch()); }, "showDesktopPanel", true,
         [](SettingsView& v) { return v.desktopPanelSwitch()->isOn() && v.windowModePicker()->isEnabled(); }},
        {"panel mode", [](SettingsView& v) { choose(v.windowModePicker(), 1); }, "desktopPanelMode", "desktop",
         [](SettingsView& v) { return v.windowModePicker()->currentText() == "Fixa na mesa"; }},
        {"grace period", [](SettingsView& v) { choose(v.gracePeriodPicker(), 4); }, "stopGracePeriod", 30.0,
         [](SettingsView& v) { return v.gracePeriodPicker()->currentText() == "30 s"; }},
        {"language", [](SettingsView& v) { choose(v.languagePicker(), 2); }, "AppleLanguages",
         nlohmann::json::array({"en"}), [](SettingsView& v) { return v.languagePicker()->currentText() == "English"; }},
    };
    // The cases run in order on one form, so the panel mode change works because the panel was
    // switched on just before it.
    auto view = makeView(autostart);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*view);
        // A separate Preferences object reads the file afresh, so the check covers what reached
        // the disk, not a cached value.
        EXPECT_EQ(Preferences(preferences.path()).value(c.key), c.stored);
        auto again = makeView(autostart);
        EXPECT_TRUE(c.shows(*again));
    }
}

TEST_F(SettingsViewTest, ChangesMadeElsewhereShowAtOnce) {
    auto view = makeView(autostart);
    preferences.set("showDockIcon", true);
    preferences.set("showDesktopPanel", true);
    preferences.set("desktopPanelMode", "desktop");
    preferences.set("stopGracePeriod", 10.0);
    // runUntil turns the event loop until the condition holds, letting the form notice the file
    // changes made through the fixture's preferences.
    EXPECT_TRUE(testing::runUntil([&] {
        return view->dockIconSwitch()->isOn() && view->desktopPanelSwitch()->isOn() &&
               view->windowModePicker()->currentText() == "Fixa na mesa" &&
               view->gracePeriodPicker()->currentText() == "10 s";
    }));
}

// Switching the panel off stores false and disables the mode picker, but the stored mode and the
// shown text both stay as they were.
TEST_F(SettingsViewTest, JanelaIsDisabledWhileThePanelIsOffAndKeepsItsValue) {
    preferences.set("desktopPanelMode", "desktop");
    preferences.set("showDesktopPanel", true);
    auto view = makeView(autostart);
    EXPECT_TRUE(view->windowModePicker()->isEnabled());
    click(view->desktopPanelSwitch());
    EXPECT_FALSE(preferences.boolean("showDesktopPanel").value());
    EXPECT_FALSE(view->windowModePicker()->isEnabled());
    EXPECT_EQ(view->windowModePicker()->currentText(), "Fixa na mesa");
    EXPECT_EQ(preferences.string("desktopPanelMode").value(), "desktop");
}

// 7 s matches none of the choices, so the picker shows no selection (index -1).
TEST_F(SettingsViewTest, AGracePeriodOutsideTheChoicesIsShownAsNoneAndNeverRewritten) {
    preferences.set("stopGracePeriod", 7.0);
    auto view = makeView(autostart);
    EXPECT_EQ(view->gracePeriodPicker()->currentIndex(), -1);
    click(view->dockIconSwitch());
    // Changing another row must leave the unmatched grace period in the file, not replace it with
    // a listed choice.
    EXPECT_EQ(preferences.number("stopGracePeriod").value(), 7.0);
}

// The restart is offered whenever the chosen language differs from the one the process started
// with; the language picker's entries are automatic, Portuguese, English.
TEST_F(SettingsViewTest, ALanguageOtherThanTheOneAtLaunchOffersTheRestart) {
    auto view = makeView(autostart, AppLanguage::automatic);
    choose(view->languagePicker(), 2);
    EXPECT_TRUE(view->restartButton()->isVisibleTo(view.get()));
    EXPECT_EQ(AppLanguageSetting(preferences).selected(), AppLanguage::english);

    // Closed and opened again: still the choice and the offer.
    auto reopened = makeView(autostart, AppLanguage::automatic);
    EXPECT_EQ(reopened->languagePicker()->currentText(), "English");
    EXPECT_TRUE(reopened->restartButton()->isVisibleTo(reopened.get()));
    // The restart button calls the relaunch service, which the fixture counts.
    click(reopened->restartButton());
    EXPECT_EQ(relaunches, 1);

    // Going back to automatic matches the start language, hides the offer and removes the stored
    // language key rather than storing a value.
    choose(view->languagePicker(), 0);
    EXPECT_FALSE(view->restartButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(preferences.value("AppleLanguages").has_value());

    // Started in Portuguese: choosing automatic offers the restart, Portuguese again hides it.
    auto portuguese = makeView(autostart, AppLanguage::portuguese);
    EXPECT_TRUE(portuguese->restartButton()->isVisibleTo(portuguese.get()));
    choose(portuguese->languagePicker(), 1);
    EXPECT_FALSE(portuguese->restartButton()->isVisibleTo(portuguese.get()));
}

TEST_F(SettingsViewTest, ALanguageThatCannotBeStoredIsSaidAndTheFormKeepsTheStoredOne) {
    // The preferences' folder cannot be made: a file has its place.
    testing::writeFile(folder / "settings", "not a folder");
    // These preferences live below a "settings" path that is a plain file, so every write fails.
    Preferences blocked{folder / "settings/Ruvo/preferences.json"};
    ObservedPreferences blockedObserved{blocked};
    GlobalHotKeys blockedKeys{blockedObserved, nullptr};
    auto view = makeViewOver(blockedObserved, blockedKeys, autostart);

    choose(view->languagePicker(), 2);
    // The failed choice is not stored: the stored setting still reads automatic, and the picker
    // returns to it.
    EXPECT_EQ(AppLanguageSetting(blocked).selected(), AppLanguage::automatic);
    EXPECT_EQ(view->languagePicker()->currentText().toStdString(), "Automático (sistema)");
    EXPECT_FALSE(view->restartButton()->isVisibleTo(view.get()));
    // The language row's error line is found by its object name.
    auto* errorLine = view->findChild<QLabel*>("languageError");
    ASSERT_NE(errorLine, nullptr);
    auto languageError = [&] { return errorLine->isVisibleTo(view.get()) ? errorLine->text().toStdString() : ""; };
    // The message names the preferences file that could not be written.
    EXPECT_EQ(languageError(), "Não foi possível alterar: " + blocked.path());

    // Writable again: the choice is stored, the restart offered and the message gone.
    fs::remove(folder / "settings");
    // With the file gone the folder can be made, so the same choice now succeeds.
    choose(view->languagePicker(), 2);
    EXPECT_EQ(AppLanguageSetting(blocked).selected(), AppLanguage::english);
    EXPECT_EQ(view->languagePicker()->currentText(), "English");
    EXPECT_TRUE(view->restartButton()->isVisibleTo(view.get()));
    EXPECT_EQ(languageError(), "");
}

// The form over preferences that can be read but not written, holding values that are none of the defaults.
class SettingsNotStoredTest : public SettingsViewTest {
protected:
    // Writes values that differ from every default, so a control that fell back to its default
    // would show a different value.
    static std::string writeStored(const std::string& path) {
        testing::writeFile(path, R"({"stopGracePeriod": 10, "showDockIcon": true, "showDesktopPanel": true,
                                     "desktopPanelMode": "desktop", "addItem": "Ctrl+Shift+K"})");
        return path;
    }

    // A choice in one row of the form, what its control shows and what the file holds.
    struct Choice {
        std::string what; // as the log names it
        std::function<void(SettingsView&)> make;
        std::function<QLabel*(const SettingsView&)> line;
        std::function<std::string(const SettingsView&)> shown;
        std::string key;
        std::pair<std::string, nlohmann::json> before; // shown and stored before the choice
        std::pair<std::string, nlohmann::json> after;  // once the choice is stored
    };
    // One Choice per row the form stores; the desktop panel's mode and the desktop panel itself
    // share one error line.
    static std::vector<Choice> choices() {
        // Turns a switch's state into the "on" or "off" text used in the before and after pairs.
        auto on = [](MiniSwitch* control) { return std::string(control->isOn() ? "on" : "off"); };
        return {
            {"the grace period",
             [](SettingsView& view) { choose(view.gracePeriodPicker(), 0); },
             [](const SettingsView& view) { return view.gracePeriodErrorLine(); },
             [](const SettingsView& view) { return view.gracePeriodPicker()->currentText().toStdString(); },
             "stopGracePeriod",
             {"10 s", 10},
             {"2 s", 2}},
            {"the taskbar icon",
             [](SettingsView& view) { click(view.dockIconSwitch()); },
             [](const SettingsView& view) { return view.dockIconErrorLine(); },
             [on](const SettingsView& view) { return on(view.dockIconSwitch()); },
             "showDockIcon",
             {"on", true},
             {"off", false}},
            {"the desktop panel's mode",
             [](SettingsView& view) { choose(view.windowModePicker(), 0); },
             [](const SettingsView& view) { return view.desktopPanelErrorLine(); },
             [](const SettingsView& view) { return view.windowModePicker()->currentText().toStdString(); },
             "desktopPanelMode",
             {"Fixa na mesa", "desktop"},
             {"Como app", "app"}},
            {"the desktop panel",
             [](SettingsView& view) { click(view.desktopPanelSwitch()); },
             [](const SettingsView& view) { return view.desktopPanelErrorLine(); },
             [on](const SettingsView& view) { return on(view.desktopPanelSwitch()); },
             "showDesktopPanel",
             {"on", true},
             {"off", false}},
            {"the hot key",
             [](SettingsView& view) {
                 // The recorder records a Ctrl+Alt+J press, replacing the stored Ctrl+Shift+K.
                 view.hotKeyRecorder()->startRecording();
                 QTest::keyClick(view.hotKeyRecorder(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
             },
             [](const SettingsView& view) { return view.hotKeyErrorLine(); },
             [](const SettingsView& view) {
                 // The recorder's button, found by object name, shows the binding as text.
                 return view.hotKeyRecorder()->findChild<QPushButton*>("hotKeyRecorderField")->text().toStdString();
             },
             "addItem",
             {"Ctrl+Shift+K", "Ctrl+Shift+K"},
             {"Ctrl+Alt+J", "Ctrl+Alt+J"}},
        };
    }
    // Like loginError, a hidden line counts as empty.
    static std::string said(const SettingsView& view, QLabel* line) {
        return line->isVisibleTo(&view) ? line->text().toStdString() : "";
    }

    // Built after the base fixture, whose temporary folder must already exist; the parent folders
    // are created with the file.
    Preferences stored{writeStored(folder / "settings/Ruvo/preferences.json")};
    ObservedPreferences storedObserved{stored};
    GlobalHotKeys storedKeys{storedObserved, nullptr};
    // Collects log lines so each refused write can be counted.
    testing::LogCapture log;
};

// First every row shows the stored values with no error line, before the folder is made read-only.
TEST_F(SettingsNotStoredTest, AChoiceThatCannotBeStoredIsSaidUnderItsRowAndItsControlKeepsTheStoredValue) {
    auto view = makeViewOver(storedObserved, storedKeys, autostart);
    for (const Choice& choice : choices()) {
        EXPECT_EQ(choice.shown(*view), choice.before.first) << choice.what;
        EXPECT_EQ(said(*view, choice.line(*view)), "") << choice.what;
    }

    testing::ReadOnlyFolder readOnly(folder / "settings/Ruvo");
    // ReadOnlyFolder may find no way to block writes here; the test then stops rather than
    // checking refusals that never happen.
    ASSERT_TRUE(readOnly.holds()) << "no way to make the preferences' folder read-only here";
    const std::string message = "Não foi possível alterar: " + stored.path();
    for (const Choice& choice : choices()) {
        SCOPED_TRACE(choice.what + " refused through " + readOnly.how());
        // Each refused choice must show the message under its row, keep the control on the stored
        // value and leave the file unchanged.
        choice.make(*view);
        EXPECT_EQ(said(*view, choice.line(*view)), message);
        EXPECT_EQ(choice.shown(*view), choice.before.first);
        // After the turn on which a change made elsewhere would show.
        QCoreApplication::processEvents();
        // Checked again after one event turn, when a change made elsewhere would otherwise show.
        EXPECT_EQ(choice.shown(*view), choice.before.first);
        EXPECT_EQ(stored.value(choice.key), choice.before.second);
        // Each refusal is logged exactly once, naming the row and the file.
        EXPECT_EQ(log.count("com.kesp.ruvo.popover", "storing " + choice.what + " failed: " + stored.path()), 1);
    }
    EXPECT_EQ(said(*view, view->loginErrorLine()), "");
    EXPECT_EQ(said(*view, view->languageErrorLine()), "") << "each choice is said under its own row";

    // Writable again: each next choice is stored, shown, and its line goes.
    readOnly.release();
    // After release, each choice is stored and its line cleared straight away; the new value shows
    // in the control after one event turn.
    for (const Choice& choice : choices()) {
        SCOPED_TRACE(choice.what + " stored");
        choice.make(*view);
        EXPECT_EQ(stored.value(choice.key), choice.after.second);
        EXPECT_EQ(said(*view, choice.line(*view)), "");
        QCoreApplication::processEvents();
        EXPECT_EQ(choice.shown(*view), choice.after.first);
    }
    // Storing the hot key also changes the live binding held by the hot keys object.
    EXPECT_EQ(storedKeys.binding(AddItemShortcut::name),
              QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J));
}

// After all rows and the language are refused, each value is written to the file by a separate
// Preferences object, as another writer in the same process would do.
TEST_F(SettingsNotStoredTest, AValueStoredAnotherWayTakesTheLineOfItsRowAndLeavesTheOthers) {
    auto view = makeViewOver(storedObserved, storedKeys, autostart);
    const auto table = choices();
    {
        testing::ReadOnlyFolder readOnly(folder / "settings/Ruvo");
        ASSERT_TRUE(readOnly.holds()) << "no way to make the preferences' folder read-only here";
        // Every row is refused while the folder is read-only; the scope ends the read-only state
        // before any value is written.
        for (const Choice& choice : table) choice.make(*view);
        choose(view->languagePicker(), 2);
    }
    const std::string message = "Não foi possível alterar: " + stored.path();
    for (const Choice& choice : table) EXPECT_EQ(said(*view, choice.line(*view)), message) << choice.what;
    EXPECT_EQ(said(*view, view->languageErrorLine()), message);

    // Writable again, each value is stored as the popover's menu stores the taskbar icon: in this process, not
    // through the form.
    for (size_t i = 0; i < table.size(); ++i) {
        const Choice& choice = table[i];
        SCOPED_TRACE(choice.what);
        // Writing the row's after value from outside must clear that row's line and update its
        // control.
        ASSERT_TRUE(Preferences(stored.path()).set(choice.key, choice.after.second));
        QCoreApplication::processEvents();
        EXPECT_EQ(said(*view, choice.line(*view)), "");
        EXPECT_EQ(choice.shown(*view), choice.after.first);
        for (size_t later = i + 1; later < table.size(); ++later) {
            // Rows later in the table keep their message; a later row sharing this row's line is
            // skipped, since writing the panel's mode also clears the line the desktop panel uses.
            if (table[later].line(*view) == choice.line(*view)) continue;
            EXPECT_EQ(said(*view, table[later].line(*view)), message) << "the line of " << table[later].what;
        }
        EXPECT_EQ(said(*view, view->languageErrorLine()), message);
    }
    // The language is written last; its line clears and the picker shows English, while the login
    // line, never touched, stays empty.
    ASSERT_TRUE(Preferences(stored.path()).set("AppleLanguages", nlohmann::json::array({"en"})));
    QCoreApplication::processEvents();
    EXPECT_EQ(said(*view, view->languageErrorLine()), "");
    EXPECT_EQ(view->languagePicker()->currentText().toStdString(), "English");
    EXPECT_EQ(said(*view, view->loginErrorLine()), "");
}

// The default add-item binding is Ctrl+Alt+P; recording one key press stores Ctrl+Shift+K and ends
// recording.
TEST_F(SettingsViewTest, TheRecorderChangesTheStoredBinding) {
    auto view = makeView(autostart);
    HotKeyRecorder* recorder = view->hotKeyRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(hotKeys.binding(AddItemShortcut::name),
              QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P));
    recorder->startRecording();
    recorder->setFocus();
    QTest::keyClick(recorder, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    // A single key press with modifiers is enough to end recording.
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(hotKeys.binding(AddItemShortcut::name),
              QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K));
    EXPECT_EQ(preferences.string("addItem").value(), "Ctrl+Shift+K");
}

// Texts come from the model's language; each language's own entry in the language picker keeps its
// native name in both forms.
TEST_F(SettingsViewTest, TextsFollowTheInterfaceLanguage) {
    auto english = makeView(autostart, AppLanguage::automatic, Language::english);
    EXPECT_EQ(english->loginSwitch()->accessibleName(), "Open at login");
    EXPECT_EQ(english->dockIconSwitch()->accessibleName(), "Show in taskbar");
    EXPECT_EQ(english->windowModePicker()->itemText(0), "As an app");
    EXPECT_EQ(english->languagePicker()->itemText(0), "Automatic (system)");
    EXPECT_EQ(english->languagePicker()->itemText(1), "Português (Brasil)");
    EXPECT_EQ(english->restartButton()->title(), "Restart now");
    auto portuguese = makeView(autostart);
    EXPECT_EQ(portuguese->dockIconSwitch()->accessibleName(), "Mostrar na barra de tarefas");
    EXPECT_EQ(portuguese->languagePicker()->itemText(2), "English");
}

} // namespace
} // namespace ruvo
