/*
 * Keeps system-wide key grabs in step with bindings stored in the preferences. Each registration
 * holds a name, its action, its current grab id and its last status; `apply` releases the old grab
 * and then grabs the current binding. ObservedPreferences' `changed` reaches `preferenceChanged`,
 * which re-applies the registration under that key, and the grabber's `released` runs the action
 * whose grab id matches.
 */
#include "AppUI/Support/GlobalHotKeys.h"

#include "AppUI/Support/AppPreferences.h"
#include "AppUI/Support/PopoverLog.h"

#include <QKeySequence>

#include <exception>

namespace ruvo {

bool GlobalHotKeys::isModifierOnly(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
    // Zero and Key_unknown stand for no key at all, so they are refused like modifiers.
    case 0: return true;
    default: return false;
    }
}

GlobalHotKeys::GlobalHotKeys(ObservedPreferences& preferences, std::unique_ptr<KeyGrabber> grabber, QObject* parent)
    : QObject(parent), preferences_(preferences), grabber_(std::move(grabber)) {
    if (grabber_) connect(grabber_.get(), &KeyGrabber::released, this, &GlobalHotKeys::released);
    connect(&preferences_, &ObservedPreferences::changed, this, &GlobalHotKeys::preferenceChanged);
}

GlobalHotKeys::~GlobalHotKeys() = default;

std::string GlobalHotKeys::storedText(QKeyCombination binding) {
    return QKeySequence(binding).toString(QKeySequence::PortableText).toStdString();
}

std::optional<QKeyCombination> GlobalHotKeys::fromStoredText(const std::string& text) {
    const QKeySequence sequence = QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
    // Empty text and a sequence of several chords, such as "Ctrl+A, B", are refused.
    if (sequence.count() != 1) return std::nullopt;
    const QKeyCombination combination = sequence[0];
    if (isModifierOnly(combination.key())) return std::nullopt;
    return combination;
}

std::optional<QKeyCombination> GlobalHotKeys::binding(const HotKeyName& name) const {
    auto stored = preferences_.preferences().string(std::string(name.name));
    // A key never written gives the default; the empty text that setBinding stores for a cleared
    // binding gives none; text that does not parse falls back to the default as well.
    if (!stored) return name.defaultBinding;
    if (stored->empty()) return std::nullopt;
    if (auto combination = fromStoredText(*stored)) return combination;
    return name.defaultBinding;
}

bool GlobalHotKeys::setBinding(const HotKeyName& name, std::optional<QKeyCombination> binding) {
    // A cleared binding is stored as empty text, not removed, so it stays apart from unset and
    // does not come back as the default. Registrations follow through the preferences' `changed`
    // signal.
    return preferences_.preferences().set(std::string(name.name), binding ? storedText(*binding) : std::string());
}

HotKeyStatus GlobalHotKeys::registerKeyUp(const HotKeyName& name, std::function<void()> action) {
    // try_emplace keeps an existing registration, so `apply` still finds and releases its old grab
    // before grabbing again; name and action are replaced.
    auto [entry, added] = registrations_.try_emplace(std::string(name.name));
    Registration& registration = entry->second;
    registration.name = name;
    registration.action = std::move(action);
    apply(registration);
    return registration.status;
}

HotKeyStatus GlobalHotKeys::status(std::string_view name) const {
    auto found = registrations_.find(name);
    return found == registrations_.end() ? HotKeyStatus::noBinding : found->second.status;
}

void GlobalHotKeys::apply(Registration& registration) {
    // Releasing first lets a re-apply of the same combination grab it again without colliding with
    // this object's own grab.
    if (grabber_ && registration.grab) grabber_->ungrab(*registration.grab);
    registration.grab.reset();

    // Without a grabber the status stays `unavailable`.
    HotKeyStatus status = HotKeyStatus::unavailable;
    if (grabber_) {
        if (auto combination = binding(registration.name); !combination) {
            status = HotKeyStatus::noBinding;
        } else if (auto grab = grabber_->grab(*combination)) {
            registration.grab = *grab;
            status = HotKeyStatus::registered;
        } else {
            status = HotKeyStatus::failed;
            qCWarning(popoverLog) << "the hot key" << QString::fromStdString(storedText(*combination))
                                  << (grab.error() == KeyGrabber::GrabError::taken ? "is held by another program"
                                                                                   : "is not on the keyboard");
        }
    }
    registration.status = status;
}

void GlobalHotKeys::preferenceChanged(const std::string& key) {
    // `bindingChanged` is emitted for every changed key, registered or not.
    if (auto found = registrations_.find(key); found != registrations_.end()) apply(found->second);
    emit bindingChanged(QString::fromStdString(key));
}

void GlobalHotKeys::released(int grab) {
    for (auto& [key, registration] : registrations_) {
        // `grab` is optional, so a registration holding no grab never matches.
        if (registration.grab != grab || !registration.action) continue;
        // A copy: the action may register anew and so replace the stored one while it runs.
        const auto action = registration.action;
        try {
            // Exceptions are caught and logged so a failing action goes no further than this
            // handler.
            action();
        } catch (const std::exception& error) {
            qCWarning(popoverLog) << "hot key action failed:" << error.what();
        } catch (...) {
            qCWarning(popoverLog) << "hot key action failed";
        }
        // Only the first match runs, and returning at once means the loop never goes on over a map
        // the action may have changed.
        return;
    }
}

} // namespace ruvo
