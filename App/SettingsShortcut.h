#pragma once

#include <QObject>

#include <functional>

namespace ruvo {

// Ctrl+, in any window of the application: the application has no menu bar to hold the key, and a
// window's own shortcut would only work in that window. A shortcut of a window (the popover's
// "Ajustes…") still comes first.
class SettingsShortcut : public QObject {
    Q_OBJECT
public:
    explicit SettingsShortcut(std::function<void()> action, QObject* parent = nullptr);
    ~SettingsShortcut() override;

    static bool matches(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> action_;
};

} // namespace ruvo
