#pragma once

#include <QObject>

#include <memory>

namespace ruvo {

class XInputKeyWatch;

// Whether Option (Alt) is held, for as long as its owner is on screen. Inside the application it
// follows Qt's key events and re-reads the keyboard state whenever the application becomes active;
// on X11 it also hears Alt pressed and released while another application has the focus, through
// XInput2 raw key events on the root window. Elsewhere (Wayland, offscreen) it knows only what
// reaches the application. `isOptionDown` notifies only when its value changes.
class ModifierKeys : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOptionDown READ isOptionDown NOTIFY isOptionDownChanged)
public:
    explicit ModifierKeys(QObject* parent = nullptr);
    ~ModifierKeys() override;

    bool isOptionDown() const { return isOptionDown_; }
    bool isWatching() const { return watching_; }
    // Whether Alt is also heard while other applications are in front.
    bool watchesOtherApplications() const { return xinput_ != nullptr; }

    // Begins watching and reads the current state; nothing when already watching.
    void start();
    // Ends watching and clears the flag.
    void stop();

signals:
    void isOptionDownChanged(bool isOptionDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOptionDown(bool down);
    void readKeyboardState();

    bool isOptionDown_ = false;
    bool watching_ = false;
    std::unique_ptr<XInputKeyWatch> xinput_;
};

} // namespace ruvo
