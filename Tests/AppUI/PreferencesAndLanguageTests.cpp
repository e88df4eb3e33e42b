/*
 * Checks how values stored in a JSON preferences file become the window mode, the on/off switches
 * and the interface language, and how ObservedPreferences turns file writes into Qt signals. Each
 * test gets a fresh preferences.json in its own temporary folder. The observer tests write through
 * a second Preferences handle on the same path, or from another thread, and the observer still
 * hears them. The language tests cover the exact raw values, the stored AppleLanguages array, and
 * the locale environment variables that decide the automatic choice.
 */
#include "AppUI/Support/AppLanguage.h"
#include "AppUI/Support/AppPreferences.h"

#include "QtApplication.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TemporaryFolder.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ruvo {
namespace {

class PreferencesTest : public ::testing::Test {
protected:
    testing::TemporaryFolder folder{"ruvo-preferences"};
    Preferences preferences{folder / "preferences.json"};
};

// Only the exact string "desktop" gives desktop mode. Other capitalisation, an empty string, other
// words, a non-string value and a missing key all fall back to app.
TEST_F(PreferencesTest, WindowModeIsDesktopOnlyForTheExactWord) {
    struct Case {
        std::optional<nlohmann::json> stored;
        WindowMode expected;
    };
    const Case cases[] = {
        {nlohmann::json("desktop"), WindowMode::desktop},
        {nlohmann::json("Desktop"), WindowMode::app},
        {nlohmann::json(""), WindowMode::app},
        {nlohmann::json("app"), WindowMode::app},
        {nlohmann::json(true), WindowMode::app},
        {std::nullopt, WindowMode::app},
    };
    for (const auto& c : cases) {
        if (c.stored)
            preferences.set("desktopPanelMode", *c.stored);
        else
            preferences.remove("desktopPanelMode");
        EXPECT_EQ(currentWindowMode(preferences), c.expected) << (c.stored ? c.stored->dump() : "unset");
    }
    EXPECT_EQ(windowModeFromRaw("desktop"), WindowMode::desktop);
    EXPECT_EQ(windowModeFromRaw("app"), WindowMode::app);
    // The raw parser is stricter than currentWindowMode: an unknown word gives nullopt instead of
    // app.
    EXPECT_EQ(windowModeFromRaw("APP"), std::nullopt);
}

TEST_F(PreferencesTest, SwitchesAreFalseUnlessTheyHoldTrue) {
    // A switch is true only when it holds the JSON value true. The string "yes" still reads as
    // false.
    EXPECT_FALSE(AppPreferences::showDockIcon(preferences));
    EXPECT_FALSE(AppPreferences::showDesktopPanel(preferences));
    preferences.set("showDockIcon", "yes");
    EXPECT_FALSE(AppPreferences::showDockIcon(preferences));
    preferences.set("showDockIcon", true);
    preferences.set("showDesktopPanel", true);
    EXPECT_TRUE(AppPreferences::showDockIcon(preferences));
    EXPECT_TRUE(AppPreferences::showDesktopPanel(preferences));
    EXPECT_EQ(AppPreferences::desktopPanelMode(preferences), std::nullopt);
    preferences.set("desktopPanelMode", 3);
    // desktopPanelMode is nullopt both when unset and when it holds a number rather than a string.
    EXPECT_EQ(AppPreferences::desktopPanelMode(preferences), std::nullopt);
}

std::vector<std::string> keysTold(const QSignalSpy& spy) {
    std::vector<std::string> keys;
    // Collects, in emission order, the key that each changed signal carried as its first argument.
    for (const auto& arguments : spy) keys.push_back(arguments.at(0).value<std::string>());
    return keys;
}

TEST_F(PreferencesTest, ObservedPreferencesTellEveryKeyAndTheSwitchesOnlyWhenTheirValueChanges) {
    // A Qt application must exist for the signals and QSignalSpy to work.
    testing::application();
    ObservedPreferences observed(preferences);
    QSignalSpy changed(&observed, &ObservedPreferences::changed);
    Preferences writer(preferences.path()); // the settings form's own handle on the same file
    writer.set("showDockIcon", true);
    writer.set("showDockIcon", true);
    writer.set("showDockIcon", "not a Boolean"); // reads as false
    writer.set("showDockIcon", "nor this");      // still false
    writer.set("desktopPanelMode", "desktop");
    writer.set("unrelated", 1);
    writer.set("unrelated", 2);
    // showDockIcon is told twice: for the first true, and for the change to "not a Boolean", which
    // reads as false. The repeat of true and "nor this", still false, stay silent. The unrelated
    // key is told for each of its two writes.
    EXPECT_EQ(keysTold(changed),
              (std::vector<std::string>{"showDockIcon", "showDockIcon", "desktopPanelMode", "unrelated", "unrelated"}));
    EXPECT_FALSE(observed.showDockIcon());
    EXPECT_FALSE(observed.showDesktopPanel());
    EXPECT_EQ(observed.desktopPanelMode(), "desktop");
}

TEST_F(PreferencesTest, AWriteOnAnotherThreadIsToldOnTheObserversThread) {
    testing::application();
    ObservedPreferences observed(preferences);
    std::vector<QThread*> toldOn;
    QObject::connect(&observed, &ObservedPreferences::changed, [&] { toldOn.push_back(QThread::currentThread()); });
    // The writer thread is joined before the check, yet nothing has been told, because the notice
    // waits for the observer's own thread to run its event loop.
    std::thread([path = preferences.path()] { Preferences(path).set("showDesktopPanel", true); }).join();
    EXPECT_TRUE(toldOn.empty()) << "not on the writer's thread";
    ASSERT_TRUE(testing::runUntil([&] { return !toldOn.empty(); }));
    EXPECT_EQ(toldOn, std::vector<QThread*>{QThread::currentThread()});
    EXPECT_TRUE(observed.showDesktopPanel());
}

TEST_F(PreferencesTest, AnObservedPreferencesGoneDuringANotificationHearsNothingMore) {
    // An observer told of a write before this object's own removes it; its observer, already called for, must not
    // reach it. Observers are told in the order they were added.
    testing::application();
    std::unique_ptr<ObservedPreferences> doomed;
    // This observer is added first, so it runs first and destroys the ObservedPreferences made
    // next, before that object's own observer is reached.
    const int remover = preferences.addObserver([&](const std::string&) { doomed.reset(); });
    doomed = std::make_unique<ObservedPreferences>(preferences);
    ObservedPreferences witness(preferences);
    QSignalSpy heard(&witness, &ObservedPreferences::changed);
    ASSERT_TRUE(preferences.set("addItem", "Ctrl+Shift+A"));
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(heard.count(), 1);
    // The observer is removed by the id addObserver returned.
    preferences.removeObserver(remover);
}

TEST(AppLanguage, RawValuesConvertExactly) {
    // Only "", "pt-BR" and "en" are recognised. Any change of case or region, or a leading space,
    // gives nullopt.
    EXPECT_EQ(appLanguageFromRaw(""), AppLanguage::automatic);
    EXPECT_EQ(appLanguageFromRaw("pt-BR"), AppLanguage::portuguese);
    EXPECT_EQ(appLanguageFromRaw("en"), AppLanguage::english);
    for (auto raw : {"pt", "pt-br", "EN", "en-US", " en"}) EXPECT_EQ(appLanguageFromRaw(raw), std::nullopt) << raw;
    // rawValue and appLanguageFromRaw round-trip every language in allAppLanguages.
    for (auto language : allAppLanguages) EXPECT_EQ(appLanguageFromRaw(rawValue(language)), language);
}

// Only the first entry of the AppleLanguages array counts. So ["fr", "en"] gives automatic even
// though "en" comes later, and so does an array starting with a number. A plain string instead of
// an array is ignored too.
TEST_F(PreferencesTest, SelectedLanguageReadsOnlyTheFirstExactEntry) {
    AppLanguageSetting setting(preferences);
    struct Case {
        std::optional<nlohmann::json> stored;
        AppLanguage expected;
    };
    const Case cases[] = {
        {nlohmann::json::array({"en", "pt-BR"}), AppLanguage::english},
        {nlohmann::json::array({"pt-BR"}), AppLanguage::portuguese},
        {nlohmann::json::array({"pt"}), AppLanguage::automatic},
        {nlohmann::json::array({"EN"}), AppLanguage::automatic},
        {nlohmann::json::array({"fr", "en"}), AppLanguage::automatic},
        {nlohmann::json::array(), AppLanguage::automatic},
        {nlohmann::json::array({1, "en"}), AppLanguage::automatic},
        {nlohmann::json("en"), AppLanguage::automatic},
        {std::nullopt, AppLanguage::automatic},
    };
    for (const auto& c : cases) {
        if (c.stored)
            preferences.set("AppleLanguages", *c.stored);
        else
            preferences.remove("AppleLanguages");
        EXPECT_EQ(setting.selected(), c.expected) << (c.stored ? c.stored->dump() : "unset");
    }
}

TEST_F(PreferencesTest, TheSystemLanguageIsNotAChoice) {
    testing::ScopedEnvironment environment("LANG", "en_US.UTF-8");
    environment.set("LANGUAGE", "en");
    // An English system locale does not change the selection, which reads only the stored
    // preference.
    EXPECT_EQ(AppLanguageSetting(preferences).selected(), AppLanguage::automatic);
}

TEST_F(PreferencesTest, WritingAChoiceAndAutomatic) {
    AppLanguageSetting setting(preferences);
    setting.setSelected(AppLanguage::english);
    EXPECT_EQ(preferences.value("AppleLanguages"), nlohmann::json::array({"en"}));
    setting.setSelected(AppLanguage::portuguese);
    EXPECT_EQ(preferences.value("AppleLanguages"), nlohmann::json::array({"pt-BR"}));
    setting.setSelected(AppLanguage::automatic);
    // Choosing automatic removes the AppleLanguages key rather than storing a value.
    EXPECT_EQ(preferences.value("AppleLanguages"), std::nullopt);
    EXPECT_EQ(setting.selected(), AppLanguage::automatic);
}

TEST_F(PreferencesTest, AtLaunchKeepsTheFirstReading) {
    AppLanguageSetting setting(preferences);
    EXPECT_EQ(setting.atLaunch(), AppLanguage::automatic);
    setting.setSelected(AppLanguage::english);
    // atLaunch keeps what was read when the setting was built, and only a new AppLanguageSetting
    // sees the later write.
    EXPECT_EQ(setting.atLaunch(), AppLanguage::automatic);
    EXPECT_EQ(setting.selected(), AppLanguage::english);
    EXPECT_EQ(AppLanguageSetting(preferences).atLaunch(), AppLanguage::english); // a new launch
}

TEST(AppLanguage, AutomaticFollowsTheSystemLocale) {
    testing::ScopedEnvironment environment;
    // All four locale variables start unset. Each case then sets LANGUAGE, LC_ALL and LANG, while
    // LC_MESSAGES stays unset throughout.
    for (auto name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) environment.unset(name);
    // An explicit choice ignores the locale completely.
    EXPECT_EQ(interfaceLanguage(AppLanguage::portuguese), Language::portuguese);
    EXPECT_EQ(interfaceLanguage(AppLanguage::english), Language::english);
    struct Case {
        const char* language; // LANGUAGE, a priority list
        const char* lcAll;
        const char* lang;
        Language expected;
    };
    // LC_ALL wins over LANG. In LANGUAGE the first Portuguese or English entry decides:
    // "fr:pt_BR:en" skips fr and takes pt_BR, giving Portuguese. Any other language, or no locale
    // at all, gives English.
    const Case cases[] = {
        {"", "", "pt_BR.UTF-8", Language::portuguese},
        {"", "", "pt_PT.UTF-8", Language::portuguese},
        {"", "", "en_GB.UTF-8", Language::english},
        {"", "", "de_DE.UTF-8", Language::english},
        {"", "", "", Language::english},
        {"", "pt_BR.UTF-8", "en_US.UTF-8", Language::portuguese},
        {"fr:pt_BR:en", "", "fr_FR.UTF-8", Language::portuguese},
        {"en:pt", "", "pt_BR.UTF-8", Language::english},
        {"pt_BR", "", "C", Language::english}, // LANGUAGE counts only with a real locale
    };
    for (const auto& c : cases) {
        environment.set("LANGUAGE", c.language);
        environment.set("LC_ALL", c.lcAll);
        environment.set("LANG", c.lang);
        EXPECT_EQ(interfaceLanguage(AppLanguage::automatic), c.expected)
            << c.language << " / " << c.lcAll << " / " << c.lang;
    }
}

} // namespace
} // namespace ruvo
