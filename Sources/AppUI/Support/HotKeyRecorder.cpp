/*
 * A control that shows one named hot-key binding and records a replacement. A click on the field
 * toggles recording. While recording, event() takes key presses and shortcut overrides away from
 * the rest of the application and passes presses to record(), which cancels, clears, rejects or
 * stores the combination. Storing goes through GlobalHotKeys. The text is redrawn by apply() from
 * the facility's current binding after each local state change and whenever the facility reports a
 * change to this name.
 */
#include "AppUI/Support/HotKeyRecorder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>

namespace ruvo {
namespace {

// Only these four modifiers are kept, so flags such as the keypad modifier never become part of a
// stored combination.
constexpr Qt::KeyboardModifiers recordedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

HotKeyRecorder::HotKeyRecorder(GlobalHotKeys& hotKeys, const HotKeyName& name, QWidget* parent)
    : QWidget(parent), hotKeys_(hotKeys), name_(name), field_(new QPushButton(this)), clear_(new QToolButton(this)) {
    // The recorder takes focus itself, while both buttons refuse it. A click on a button therefore
    // never pulls focus away and ends recording through focusOutEvent.
    setFocusPolicy(Qt::StrongFocus);
    field_->setObjectName(QStringLiteral("hotKeyRecorderField"));
    field_->setFocusPolicy(Qt::NoFocus);
    // Checkable so that apply() can show recording as the pressed look.
    field_->setCheckable(true);
    clear_->setObjectName(QStringLiteral("hotKeyRecorderClear"));
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setText(QStringLiteral("\u00d7"));
    clear_->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(field_, 1);
    layout->addWidget(clear_);

    // Clicking the field again while recording cancels without storing anything.
    connect(field_, &QPushButton::clicked, this, [this] { recording_ ? stopRecording() : startRecording(); });
    connect(clear_, &QToolButton::clicked, this, [this] {
        stopRecording();
        store(std::nullopt);
    });
    // bindingChanged carries a QString, compared here as a std::string against this recorder's
    // name, so changes to other hot keys are ignored.
    connect(&hotKeys_, &GlobalHotKeys::bindingChanged, this, [this](const QString& changed) {
        if (changed.toStdString() == name_.name) apply();
    });
    apply();
}

void HotKeyRecorder::startRecording() {
    if (recording_) return;
    recording_ = true;
    // Focus is needed so that key events arrive and a click elsewhere ends recording through
    // focusOutEvent.
    setFocus(Qt::MouseFocusReason);
    // While recording, the combination reaches this control instead of firing the hot key.
    if (hotKeys_.isAvailable()) grabKeyboard();
    apply();
}

void HotKeyRecorder::stopRecording() {
    if (!recording_) return;
    recording_ = false;
    if (hotKeys_.isAvailable()) releaseKeyboard();
    apply();
}

bool HotKeyRecorder::event(QEvent* event) {
    // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of firing a
    // shortcut. Returning true for both types keeps QWidget from treating Tab as a focus move.
    if (recording_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        // Every key goes to the recording, Tab and the application's own shortcuts included.
        event->accept();
        if (event->type() == QEvent::KeyPress) record(static_cast<const QKeyEvent&>(*event));
        return true;
    }
    return QWidget::event(event);
}

// Losing focus cancels recording without storing.
void HotKeyRecorder::focusOutEvent(QFocusEvent* event) {
    stopRecording();
    QWidget::focusOutEvent(event);
}

void HotKeyRecorder::record(const QKeyEvent& event) {
    const int key = event.key();
    // A lone modifier press is ignored, so holding Ctrl and then pressing K records Ctrl+K on the
    // K press.
    if (GlobalHotKeys::isModifierOnly(key)) return;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & recordedModifiers;
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        stopRecording();
        return;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        stopRecording();
        store(std::nullopt);
        return;
    }
    // Shift alone (or nothing) would take a key away from typing everywhere; function keys may stand alone.
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    // For example, Shift+A beeps and keeps recording, F5 alone is stored, and Ctrl+Shift+A is
    // stored with both modifiers.
    if (!functionKey && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QApplication::beep();
        return;
    }
    stopRecording();
    store(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

// Recording has stopped, so the control shows the stored binding, and a stored change shows once the facility tells it.
void HotKeyRecorder::store(std::optional<QKeyCombination> binding) {
    emit bindingStored(hotKeys_.setBinding(name_, binding));
}

void HotKeyRecorder::apply() {
    const auto binding = hotKeys_.binding(name_);
    // Shown when nothing is bound and not recording.
    QString text = QStringLiteral("\u2014");
    if (recording_)
        text = QStringLiteral("\u2026");
    else if (binding)
        text = QKeySequence(*binding).toString(QKeySequence::NativeText);
    // Button texts read "&" as a mnemonic.
    field_->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
    field_->setChecked(recording_);
    // Nothing can be cleared while recording or when no binding exists.
    clear_->setEnabled(binding.has_value() && !recording_);
}

} // namespace ruvo
