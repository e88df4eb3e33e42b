/*
 * Turns a Qt key combination into X key codes and modifier bits, grabs them passively on every
 * root window of the connection, and reports each grab's release through a queued `released`
 * signal. `grab` re-reads which modifier bits Alt, Super and Num Lock sit on, maps the key to a
 * symbol and then to every key code that produces it, and sends one checked grab per root, code
 * and lock variant; `release` undoes exactly that set. The native event filter reads the key
 * events Qt receives on the same connection, matches presses by key code and exact modifiers, and
 * sets the grab's `pressed` flag so that only a real release is reported. `grabs_` is the shared
 * state: ids come from `nextID_`, and the destructor ungrabs whatever is left.
 */
#include "WindowSystem/X11KeyGrabber.h"

#include <QCoreApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace ruvo {
namespace {

// X key symbols of the keys that are not Latin-1 characters.
struct SpecialKey {
    int key;
    std::uint32_t symbol;
};
constexpr SpecialKey specialKeys[] = {
    {Qt::Key_Escape, 0xff1b},   {Qt::Key_Tab, 0xff09},    {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},
    {Qt::Key_Enter, 0xff8d},    {Qt::Key_Insert, 0xff63}, {Qt::Key_Delete, 0xffff},    {Qt::Key_Pause, 0xff13},
    {Qt::Key_Print, 0xff61},    {Qt::Key_Home, 0xff50},   {Qt::Key_End, 0xff57},       {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},       {Qt::Key_Right, 0xff53},  {Qt::Key_Down, 0xff54},      {Qt::Key_PageUp, 0xff55},
    {Qt::Key_PageDown, 0xff56}, {Qt::Key_Menu, 0xff67},
};

constexpr std::uint32_t symbolAltL = 0xffe9, symbolAltR = 0xffea;
constexpr std::uint32_t symbolSuperL = 0xffeb, symbolSuperR = 0xffec;
constexpr std::uint32_t symbolNumLock = 0xff7f;
// Shift, Lock, Control and Mod1 to Mod5; the rest of a key event's state is buttons and groups.
constexpr std::uint16_t keyboardModifierBits = 0xff;

// Returns 0 for keys it cannot map, which grab reports as noKey. Function keys come first as
// consecutive symbols from 0xffbe, so F3 gives 0xffbe + 2 = 0xffc0; then the table is searched;
// then a printable Latin-1 code is taken as its own symbol.
std::uint32_t keySymbol(Qt::Key key) {
    const int code = static_cast<int>(key);
    if (code >= Qt::Key_F1 && code <= Qt::Key_F35) return 0xffbe + static_cast<std::uint32_t>(code - Qt::Key_F1);
    for (const auto& special : specialKeys)
        if (special.key == code) return special.symbol;
    if (code >= 0x20 && code <= 0xff) {
        // Qt names letters by their capitals; the key's own symbol is the small letter.
        bool capital = (code >= 'A' && code <= 'Z') || (code >= 0xc0 && code <= 0xde && code != 0xd7);
        // For example Qt::Key_A (0x41) becomes 0x61, while a digit, a punctuation code or the one
        // code excluded above passes unchanged.
        return static_cast<std::uint32_t>(capital ? code + 0x20 : code);
    }
    return 0;
}

// Every key code that produces the symbol, without duplicates, and empty when none does. The list
// from xcb ends at XCB_NO_SYMBOL and is allocated with malloc, hence the free.
std::vector<std::uint8_t> keyCodesOf(xcb_key_symbols_t* symbols, std::uint32_t symbol) {
    std::vector<std::uint8_t> codes;
    if (xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, symbol)) {
        for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code)
            if (std::find(codes.begin(), codes.end(), *code) == codes.end()) codes.push_back(*code);
        std::free(found);
    }
    return codes;
}

} // namespace

// Every screen's root is kept so that grabs and the filter cover all of them. The masks read here
// serve the filter until the next grab refreshes them.
X11KeyGrabber::X11KeyGrabber(xcb_connection_t* connection) : connection_(connection) {
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_)); screens.rem > 0;
         xcb_screen_next(&screens))
        roots_.push_back(screens.data->root);
    masks_ = readMasks();
    if (auto* application = QCoreApplication::instance()) application->installNativeEventFilter(this);
}

X11KeyGrabber::~X11KeyGrabber() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    while (!grabs_.empty()) ungrab(grabs_.back().id);
}

// Starts from Mod1 for Alt, Mod4 for Super and Mod2 for Num Lock, and keeps each default when the
// server does not answer or no key code of that symbol is in the modifier map.
X11KeyGrabber::Masks X11KeyGrabber::readMasks() const {
    Masks masks{XCB_MOD_MASK_1, XCB_MOD_MASK_4, XCB_MOD_MASK_2};
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (!reply) return masks;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    const xcb_keycode_t* mapped = xcb_get_modifier_mapping_keycodes(reply);
    // The reply lists 8 rows of perModifier key codes, Shift's row first; a match in row n gives
    // mask bit 1 << n, so a match in row 3 yields 0x08.
    const int perModifier = reply->keycodes_per_modifier;
    // The modifier bit whose keys include one of the symbol's key codes.
    auto maskOf = [&](std::initializer_list<std::uint32_t> wanted) -> std::uint16_t {
        for (std::uint32_t symbol : wanted) {
            for (std::uint8_t code : keyCodesOf(symbols, symbol)) {
                for (int modifier = 0; modifier < 8; ++modifier) {
                    for (int i = 0; i < perModifier; ++i)
                        if (mapped[modifier * perModifier + i] == code)
                            return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
        return 0;
    };
    // maskOf returns 0 for "not found", so a default is kept rather than replaced by an empty
    // mask.
    if (auto mask = maskOf({symbolAltL, symbolAltR})) masks.alt = mask;
    if (auto mask = maskOf({symbolSuperL, symbolSuperR})) masks.super = mask;
    if (auto mask = maskOf({symbolNumLock})) masks.numLock = mask;
    xcb_key_symbols_free(symbols);
    std::free(reply);
    return masks;
}

// Four masks, so that the grab fires with Caps Lock and Num Lock on or off. For Control (0x04)
// with Num Lock on Mod2 (0x10) they are 0x04, 0x06, 0x14 and 0x16.
std::vector<std::uint16_t> X11KeyGrabber::lockVariants(std::uint16_t modifiers) const {
    const std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
    return {modifiers, static_cast<std::uint16_t>(modifiers | capsLock),
            static_cast<std::uint16_t>(modifiers | masks_.numLock),
            static_cast<std::uint16_t>(modifiers | capsLock | masks_.numLock)};
}

std::expected<int, X11KeyGrabber::GrabError> X11KeyGrabber::grab(QKeyCombination combination) {
    // Refreshed on every grab because the modifier mapping may have changed since construction;
    // the filter then strips the newly read Num Lock bit.
    masks_ = readMasks();
    const Qt::KeyboardModifiers qtModifiers = combination.keyboardModifiers();
    std::uint16_t modifiers = 0;
    if (qtModifiers & Qt::ShiftModifier) modifiers |= XCB_MOD_MASK_SHIFT;
    if (qtModifiers & Qt::ControlModifier) modifiers |= XCB_MOD_MASK_CONTROL;
    if (qtModifiers & Qt::AltModifier) modifiers |= masks_.alt;
    if (qtModifiers & Qt::MetaModifier) modifiers |= masks_.super;

    const std::uint32_t symbol = keySymbol(combination.key());
    if (symbol == 0) return std::unexpected(GrabError::noKey);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    std::vector<std::uint8_t> codes = keyCodesOf(symbols, symbol);
    xcb_key_symbols_free(symbols);
    if (codes.empty()) return std::unexpected(GrabError::noKey);

    // Checked requests: a refusal comes back here instead of into the event stream.
    std::vector<xcb_void_cookie_t> cookies;
    // Sends roots × codes × 4 requests before checking any of them, so their replies are awaited
    // together rather than one round trip each.
    for (std::uint32_t root : roots_)
        for (std::uint8_t code : codes)
            for (std::uint16_t variant : lockVariants(modifiers))
                cookies.push_back(xcb_grab_key_checked(connection_, 0, root, variant, code, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC));
    // A single error marks the whole combination as taken.
    bool taken = false;
    for (auto cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            taken = true;
            std::free(error);
        }
    }
    // The id is used up even when the grab fails. On failure every grab just requested is
    // released, including those the server accepted, so nothing stays half-grabbed.
    Grab made{nextID_++, modifiers, std::move(codes), false};
    if (taken) {
        release(made);
        return std::unexpected(GrabError::taken);
    }
    grabs_.push_back(std::move(made));
    return grabs_.back().id;
}

void X11KeyGrabber::ungrab(int id) {
    auto found = std::find_if(grabs_.begin(), grabs_.end(), [id](const Grab& grab) { return grab.id == id; });
    if (found == grabs_.end()) return;
    release(*found);
    grabs_.erase(found);
}

// Ungrabs the same roots × codes × lock variants that grab requested, without checking. The flush
// sends the requests now, since no reply is awaited that would push them out.
void X11KeyGrabber::release(const Grab& grab) {
    for (std::uint32_t root : roots_)
        for (std::uint8_t code : grab.keyCodes)
            for (std::uint16_t variant : lockVariants(grab.modifiers)) xcb_ungrab_key(connection_, code, root, variant);
    xcb_flush(connection_);
}

// Queries the current keymap, one bit per key code, so code 38 is bit 6 of byte 4. A failed query
// counts as the key being up.
bool X11KeyGrabber::isKeyDown(std::uint8_t code) const {
    xcb_query_keymap_reply_t* reply = xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr);
    if (!reply) return false;
    const bool down = (reply->keys[code / 8] >> (code % 8)) & 1;
    std::free(reply);
    return down;
}

bool X11KeyGrabber::isRoot(std::uint32_t window) const {
    return std::find(roots_.begin(), roots_.end(), window) != roots_.end();
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Returning false lets Qt handle the event as well; returning true swallows it.
    if (grabs_.empty() || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // Press and release events share one layout.
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Only events reported on one of the root windows are considered.
    if (!isRoot(key->event)) return false;
    const auto state =
        static_cast<std::uint16_t>(key->state & keyboardModifierBits & ~XCB_MOD_MASK_LOCK & ~masks_.numLock);
    for (auto& grab : grabs_) {
        if (std::find(grab.keyCodes.begin(), grab.keyCodes.end(), key->detail) == grab.keyCodes.end()) continue;
        if (type == XCB_KEY_PRESS) {
            // Modifiers must match exactly, so Control+Shift+key does not trigger a Control+key
            // grab.
            if (grab.modifiers != state) continue;
            // Auto-repeat sends more presses while the key is held; only the release counts.
            grab.pressed = true;
            return true;
        }
        // Releases are matched by key code only, so letting go of a modifier before the key still
        // counts.
        if (!grab.pressed) continue;
        // Auto-repeat also sends a release before each repeated press to clients that did not ask
        // for detectable repeat; the key is still down then.
        if (isKeyDown(key->detail)) return true;
        grab.pressed = false;
        // Delivered after the event is handled, and only if the grab still exists by then.
        const int id = grab.id;
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                if (std::any_of(grabs_.begin(), grabs_.end(), [id](const Grab& g) { return g.id == id; }))
                    emit released(id);
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

} // namespace ruvo
