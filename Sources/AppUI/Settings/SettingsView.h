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
#include <string_view>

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
// takes effect, or is stored, at once; the preference controls follow changes made elsewhere. A choice
// the preferences cannot store is said under its row, whose control shows what is stored.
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
    QLabel* dockIconErrorLine() const { return dockIconErrorLine_; }
    MiniSwitch* desktopPanelSwitch() const { return desktopPanelSwitch_; }
    QComboBox* windowModePicker() const { return windowModePicker_; }
    // Says a choice of the switch or of the picker above that could not be stored.
    QLabel* desktopPanelErrorLine() const { return desktopPanelErrorLine_; }
    QComboBox* languagePicker() const { return languagePicker_; }
    QLabel* languageErrorLine() const { return languageErrorLine_; }
    PushButton* restartButton() const { return restartButton_; }
    HotKeyRecorder* hotKeyRecorder() const { return hotKeyRecorder_; }
    QLabel* hotKeyErrorLine() const { return hotKeyErrorLine_; }
    QComboBox* gracePeriodPicker() const { return gracePeriodPicker_; }
    QLabel* gracePeriodErrorLine() const { return gracePeriodErrorLine_; }

private:
    void setLaunchAtLogin(bool on);
    void readLoginStatus();
    void chooseLanguage(AppLanguage language);
    void applyLanguage();
    // Stores `value` under `key` and says under the row, on `line`, whether that was done.
    void store(std::string_view key, const nlohmann::json& value, QLabel* line, std::string_view what);
    void sayStored(QLabel* line, bool stored, std::string_view what);
    void clearLine(QLabel* line);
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

    MiniSwitch* loginSwitch_;
    QLabel* loginErrorLine_;
    MiniSwitch* dockIconSwitch_;
    QLabel* dockIconErrorLine_;
    MiniSwitch* desktopPanelSwitch_;
    QLabel* windowModeLabel_;
    QComboBox* windowModePicker_;
    QLabel* desktopPanelErrorLine_;
    QComboBox* languagePicker_;
    QLabel* languageErrorLine_;
    PushButton* restartButton_;
    HotKeyRecorder* hotKeyRecorder_;
    QLabel* hotKeyErrorLine_;
    QComboBox* gracePeriodPicker_;
    QLabel* gracePeriodErrorLine_;
};

} // namespace ruvo
