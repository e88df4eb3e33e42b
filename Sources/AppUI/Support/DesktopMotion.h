#pragma once

#include <QObject>

#include <memory>

namespace ruvo {

class ViewEnvironment;
class XSettingsWatch;
struct XSettings;

// The desktop's reduce-motion setting: on while its XSETTINGS manager publishes the animation switch that GNOME and
// Xfce share, Gtk/EnableAnimations, as 0; off while it publishes any other value, while no manager runs and off X11.
class DesktopMotion : public QObject {
    Q_OBJECT
public:
    static constexpr const char* animationSetting = "Gtk/EnableAnimations";

    // Follows the desktop when the application runs on X11.
    explicit DesktopMotion(QObject* parent = nullptr);
    ~DesktopMotion() override;

    static bool reducesMotion(const XSettings& settings);

    bool reduceMotion() const { return reduce_; }
    // The environment takes the desktop's setting now and on every change, while both exist.
    void apply(ViewEnvironment& environment);

signals:
    void reduceMotionChanged(bool reduce);

private:
    void update();

    std::unique_ptr<XSettingsWatch> watch_;
    bool reduce_ = false;
};

} // namespace ruvo
