#pragma once

#include "Base/Localization.h"

#include <QLineEdit>

#include <functional>

namespace ruvo {

class AnimationTimeline;

// The one-line field that replaces a title while it is renamed in place. It starts with the given
// text, makes its window the active one as soon as it is in one, takes the keyboard focus 0.05 s
// after it is made (on the views' timeline), selecting the whole text as it first takes it, and ends the edit once:
// Return commits the text as typed; Escape, or losing the focus after having had it, cancels.
class InlineNameField : public QLineEdit {
    Q_OBJECT
public:
    using Commit = std::function<void(const std::string&)>;
    using Cancel = std::function<void()>;

    static constexpr int focusDelay = 50; // milliseconds

    InlineNameField(const std::string& initial, Commit commit, Cancel cancel, Language language,
                    AnimationTimeline& timeline, QWidget* parent = nullptr);

    bool hadFocus() const { return hadFocus_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void end(bool committed);
    void requestActiveWindow();

    Commit commit_;
    Cancel cancel_;
    bool hadFocus_ = false;
    bool ended_ = false;
};

} // namespace ruvo
