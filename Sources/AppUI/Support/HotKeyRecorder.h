#pragma once

#include "AppUI/Support/GlobalHotKeys.h"

#include <QWidget>

class QKeyEvent;
class QPushButton;
class QToolButton;

namespace ruvo {

// The recorder control of a hot key: shows the binding, records a new one after a click (the next
// key pressed with Ctrl, Alt or Meta, or a function key; Escape cancels, Backspace or Delete
// clears) and clears it with its clear button. The binding is stored through the facility, which
// applies it to the registered action at once. It records also where system-wide keys are
// unavailable: the preferences are the user's, and an X11 session reads the same binding.
class HotKeyRecorder : public QWidget {
    Q_OBJECT

public:
    HotKeyRecorder(GlobalHotKeys& hotKeys, const HotKeyName& name, QWidget* parent = nullptr);

    bool isRecording() const { return recording_; }
    void startRecording();
    void stopRecording();

signals:
    // After each binding the user recorded or cleared: whether the preferences took it. The control shows the
    // stored binding either way.
    void bindingStored(bool stored);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void record(const QKeyEvent& event);
    void store(std::optional<QKeyCombination> binding);
    void apply();

    // Before the child widgets: making them sends events that event() reads it for.
    bool recording_ = false;
    GlobalHotKeys& hotKeys_;
    HotKeyName name_;
    QPushButton* field_;
    QToolButton* clear_;
};

} // namespace ruvo
