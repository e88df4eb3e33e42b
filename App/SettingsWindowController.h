#pragma once

#include "Base/Localization.h"

#include <QObject>
#include <QSize>

#include <functional>
#include <memory>

class QWidget;

namespace ruvo {

// The settings window: one titled window of fixed size around the settings form, made at the first
// `show()` and kept for the life of the process; closing it only hides it.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    using MakeView = std::function<std::unique_ptr<QWidget>()>;

    SettingsWindowController(MakeView makeView, Language language, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Makes the window when needed, centres it on the screen under the pointer when it was hidden,
    // shows it (also when minimised), brings it to the front and makes it the active window.
    void show();

    // Absent until the first `show()`.
    QWidget* window() const { return window_.get(); }
    QWidget* view() const { return view_; }

    // While off the window stays out of the taskbar and the pager.
    void setShowsInTaskbar(bool shows);
    bool showsInTaskbar() const { return showsInTaskbar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTaskbarState();
    QSize contentSize() const;

    MakeView makeView_;
    Language language_;
    std::unique_ptr<QWidget> window_;
    QWidget* view_ = nullptr;
    bool showsInTaskbar_ = false;
    bool activateWhenExposed_ = false;
};

} // namespace ruvo
