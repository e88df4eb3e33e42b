#include "RenderHarness.h"

#include "AppUI/BareModel.h"
#include "AppUI/Settings/SettingsView.h"
#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/GlobalHotKeys.h"
#include "AppUI/Support/HotKeyRecorder.h"
#include "AppUI/Views/MiniSwitch.h"
#include "AppUI/Views/ViewContext.h"
#include "Platform/LoginItem.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace ruvo {
namespace {

// A login service that refuses, as a folder that cannot be made does.
class RefusingLoginItem : public LoginItem {
public:
    Status status() const override { return Status::notRegistered; }
    std::expected<void, std::error_code> registerItem() override {
        return std::unexpected(std::make_error_code(std::errc::not_a_directory));
    }
    std::expected<void, std::error_code> unregisterItem() override { return {}; }
    void openSystemSettings() override {}
};

// The form with what it needs, kept alive as long as the picture is.
class SettingsScene : public QWidget {
public:
    // `stored`: false when the preferences cannot be written, as when a file stands where their
    // folder must be made.
    SettingsScene(renders::Context& context, Language language, bool changed, bool stored = true)
        : preferences_(Preferences(blocked(folder_, !stored) + "/preferences.json")), hotKeys_(preferences_, nullptr) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        AppLanguage atLaunch = language == Language::english ? AppLanguage::english : AppLanguage::portuguese;
        // Preferences that cannot be written hold no language: the application started on the automatic one.
        if (!preferences_.preferences().set("AppleLanguages", nlohmann::json::array({std::string(rawValue(atLaunch))})))
            atLaunch = AppLanguage::automatic;
        model_ = testing::bareModel(Preferences(folder_.filePath("model.json").toStdString()), language);
        views_ = std::make_unique<ViewContext>(*model_, context.timeline);
        view_ = new SettingsView(*views_, {preferences_, login_, hotKeys_, atLaunch, [] {}});
        layout->addWidget(view_);
        if (!changed) return;
        // The switch refused, the other language chosen; the panel stays off, so "Janela" is disabled.
        view_->loginSwitch()->click();
        int other = language == Language::english ? 1 : 2;
        view_->languagePicker()->setCurrentIndex(other);
        emit view_->languagePicker()->activated(other);
    }

    ~SettingsScene() override { delete view_; }

    // As the user picks it from the list.
    void chooseLanguage(int index) { emit view_->languagePicker()->activated(index); }
    // A choice in every row that stores one: the taskbar icon, the desktop panel, the hot key, the grace period.
    void chooseEverywhere() {
        view_->dockIconSwitch()->click();
        view_->desktopPanelSwitch()->click();
        view_->hotKeyRecorder()->startRecording();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QApplication::sendEvent(view_->hotKeyRecorder(), &press);
        view_->gracePeriodPicker()->setCurrentIndex(0);
        emit view_->gracePeriodPicker()->activated(0);
    }

    // The preferences writable again, and the value of every row stored another way, as the popover's menu stores
    // the taskbar icon; shown once the form has heard of it.
    void storeElsewhere() {
        std::filesystem::remove(folder_.filePath("config").toStdString());
        Preferences elsewhere(folder_.filePath("config/preferences.json").toStdString());
        elsewhere.set("showDockIcon", true);
        elsewhere.set("showDesktopPanel", true);
        elsewhere.set("addItem", "Ctrl+Alt+J");
        elsewhere.set("stopGracePeriod", 2);
        QCoreApplication::processEvents();
    }

private:
    static std::string blocked(const QTemporaryDir& folder, bool blocked) {
        std::string path = folder.filePath("config").toStdString();
        if (blocked) std::ofstream(path) << "not a folder";
        return path;
    }

    QTemporaryDir folder_;
    ObservedPreferences preferences_;
    GlobalHotKeys hotKeys_;
    RefusingLoginItem login_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ViewContext> views_;
    SettingsView* view_;
};

renders::State settings(std::string name, Language language, bool changed) {
    return renders::State{std::move(name), [language, changed](renders::Context& context) -> std::unique_ptr<QWidget> {
                              return std::make_unique<SettingsScene>(context, language, changed);
                          }};
}

// A language chosen that the preferences cannot store: said under the picker, which keeps the stored one.
RUVO_RENDER(settingsLanguageNotStored) {
    return renders::State{"settings-language-not-stored", [](renders::Context& context) -> std::unique_ptr<QWidget> {
                              auto scene = std::make_unique<SettingsScene>(context, Language::portuguese, false, false);
                              scene->chooseLanguage(1); // "Português (Brasil)"
                              return scene;
                          }};
}

// Choices the preferences cannot store: each said under its row, whose control keeps the stored value.
RUVO_RENDER(settingsChoicesNotStored) {
    return renders::State{"settings-choices-not-stored", [](renders::Context& context) -> std::unique_ptr<QWidget> {
                              auto scene = std::make_unique<SettingsScene>(context, Language::portuguese, false, false);
                              scene->chooseEverywhere();
                              return scene;
                          }};
}

// The same choices, then stored another way: every line has gone, and the form is as tall as a plain one.
RUVO_RENDER(settingsChoicesStoredElsewhere) {
    return renders::State{"settings-choices-stored-elsewhere",
                          [](renders::Context& context) -> std::unique_ptr<QWidget> {
                              auto scene = std::make_unique<SettingsScene>(context, Language::portuguese, false, false);
                              scene->chooseEverywhere();
                              scene->storeElsewhere();
                              return scene;
                          }};
}

RUVO_RENDER(settingsPlain) { return settings("settings-plain", Language::portuguese, false); }
RUVO_RENDER(settingsPlainEnglish) { return settings("settings-plain-en", Language::english, false); }
RUVO_RENDER(settingsErrorAndRestart) { return settings("settings-error-restart", Language::portuguese, true); }
RUVO_RENDER(settingsErrorAndRestartEnglish) { return settings("settings-error-restart-en", Language::english, true); }

} // namespace
} // namespace ruvo
