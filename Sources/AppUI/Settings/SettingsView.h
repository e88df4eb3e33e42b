#pragma once

#include "AppUI/Support/AppLanguage.h"
#include "Base/Localization.h"
#include "Platform/LoginItem.h"
#include "Platform/Preferences.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;

namespace ruvo {

class GlobalHotKeys;
class HotKeyRecorder;
class MiniSwitch;
class ObservedPreferences;
class PushButton;
class ViewContext;

// The settings form: the login item, the taskbar icon, the desktop panel and its mode, the interface
// language with a restart, the add-item hot key and the grace period of a polite stop. Each change
// takes effect, or is stored, at once; the preference controls follow changes made elsewhere.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int formWidth = 440;
    static constexpr std::array<double, 5> gracePeriods{2, 5, 10, 15, 30};
    static constexpr double defaultGracePeriod = 5;

    struct Services {
        // The shell's; outlive the view.
        ObservedPreferences& preferences;
        LoginItem& loginItem;
        GlobalHotKeys& hotKeys;
        // The language this process shows; a different choice offers the restart.
        AppLanguage languageAtLaunch = AppLanguage::automatic;
        // Starts a new instance and ends this one; default: the relaunch helper.
        std::function<void()> relaunch;
    };

    // Texts in the model's language; the switches move on the context's timeline. The context outlives the view.
    SettingsView(ViewContext& context, Services services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // As tall as the form is at its width, its texts wrapped there.
    QSize sizeHint() const override;

    MiniSwitch* loginSwitch() const { return loginSwitch_; }
    QLabel* loginErrorLine() const { return loginErrorLine_; }
    MiniSwitch* dockIconSwitch() const { return dockIconSwitch_; }
    MiniSwitch* desktopPanelSwitch() const { return desktopPanelSwitch_; }
    QComboBox* windowModePicker() const { return windowModePicker_; }
    QComboBox* languagePicker() const { return languagePicker_; }
    QLabel* languageErrorLine() const { return languageErrorLine_; }
    PushButton* restartButton() const { return restartButton_; }
    HotKeyRecorder* hotKeyRecorder() const { return hotKeyRecorder_; }
    QComboBox* gracePeriodPicker() const { return gracePeriodPicker_; }

private:
    void setLaunchAtLogin(bool on);
    void readLoginStatus();
    void chooseLanguage(AppLanguage language);
    void applyLanguage();
    void preferenceChanged(const std::string& key);
    void applyPreferences();
    void applyLogin();

    Language text_;
    ObservedPreferences& observed_;
    Preferences& preferences_;
    LoginItem& loginItem_;
    AppLanguage languageAtLaunch_;
    std::function<void()> relaunch_;

    bool launchAtLogin_ = false;
    std::optional<std::string> loginError_;
    AppLanguage language_;
    std::optional<std::string> languageError_;

    MiniSwitch* loginSwitch_;
    QLabel* loginErrorLine_;
    MiniSwitch* dockIconSwitch_;
    MiniSwitch* desktopPanelSwitch_;
    QLabel* windowModeLabel_;
    QComboBox* windowModePicker_;
    QComboBox* languagePicker_;
    QLabel* languageErrorLine_;
    PushButton* restartButton_;
    HotKeyRecorder* hotKeyRecorder_;
    QComboBox* gracePeriodPicker_;
};

} // namespace ruvo
