#include "AppUI/Views/InlineNameField.h"

#include "AppUI/Support/AnimationTimeline.h"
#include "AppUI/Support/Look.h"
#include "DesktopKit/UiText.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace ruvo {

InlineNameField::InlineNameField(const std::string& initial, Commit commit, Cancel cancel, Language language,
                                 AnimationTimeline& timeline, QWidget* parent)
    : QLineEdit(parent), commit_(std::move(commit)), cancel_(std::move(cancel)) {
    setObjectName("inlineNameField");
    setFrame(false);
    setFont(Look::font(font(), Look::TextStyle::title));
    setPlaceholderText(uiText("Nome", language));
    setText(QString::fromStdString(initial));
    // The text starts where the title it replaces started.
    setTextMargins(-2, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    // No background of its own: the row shows through.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    setAutoFillBackground(false);

    timeline.after(focusDelay / 1000.0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

bool InlineNameField::event(QEvent* event) {
    // In a window now: that window becomes the active one, so that the field can take the keys.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) requestActiveWindow();
    return QLineEdit::event(event);
}

void InlineNameField::requestActiveWindow() {
    QWidget* top = window();
    if (top && top->isVisible() && !top->isActiveWindow()) top->activateWindow();
}

void InlineNameField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: end(true); return;
    case Qt::Key_Escape: end(false); return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void InlineNameField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Taking the focus the first time selects the whole name, ready to be typed over, as text fields do.
    if (!hadFocus_ && event->reason() != Qt::MouseFocusReason) selectAll();
    hadFocus_ = true;
}

void InlineNameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The field's own menu takes the focus for a moment without ending the edit.
    if (hadFocus_ && event->reason() != Qt::PopupFocusReason) end(false);
}

void InlineNameField::end(bool committed) {
    if (ended_) return;
    ended_ = true;
    if (committed) {
        if (commit_) commit_(text().toStdString());
    } else if (cancel_) {
        cancel_();
    }
}

} // namespace ruvo
