/*
 * Turns one wl_keyboard's events into Qt key events. takeKeymap builds the XKB state,
 * updateModifiers keeps it current, and pressed and released look keys up in it and pass the
 * result through deliver to the key callback. Presses also go through the locale's compose
 * sequences, and a timer repeats a held key, as Wayland leaves that to the client. No key is
 * delivered without a keymap and a focused surface.
 */
#include "platform/linux/WaylandKeyboard.h"

#include "diag/Diag.h"
#include "platform/KeyCodeMap.h"
#include "platform/linux/WaylandTexts.h"
#include "platform/linux/X11Keysyms.h"

#include <QKeyEvent>
#include <QPointer>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brelwick {

namespace {

// Keymaps are tens of kilobytes; a size past this is a broken compositor, not a layout.
constexpr uint32_t kMaxKeymapSize = 16u << 20;

// The locale whose compose sequences apply, found as setlocale would find LC_CTYPE's.
QByteArray composeLocale() {
    // A variable set to nothing counts as unset: with LC_ALL empty, LC_CTYPE unset and LANG
    // de_DE.UTF-8, the answer is de_DE.UTF-8.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return "C";
}

bool keypad(xkb_keysym_t sym) {
    return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal;
}

// Qt's key for a keysym, as Qt names the keys of an XKB keyboard. The keys that type no
// character go through the stored key codes' tables, which already know their Qt names.
int qtKey(xkb_keysym_t sym, const QString& text) {
    // Tried in order: keys named outright, dead keys, Latin-1, the stored codes' tables, then the
    // first character typed. Cyrillic ф, for one, gets no answer before that last step and becomes
    // Ф.
    switch (sym) {
    case XKB_KEY_ISO_Left_Tab:
        return Qt::Key_Backtab;
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return Qt::Key_Shift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return Qt::Key_Control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return Qt::Key_Alt;
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
        return Qt::Key_Meta;
    case XKB_KEY_ISO_Level3_Shift:
        return Qt::Key_AltGr;
    case XKB_KEY_Caps_Lock:
        return Qt::Key_CapsLock;
    case XKB_KEY_Num_Lock:
        return Qt::Key_NumLock;
    case XKB_KEY_Help:
        return Qt::Key_Help;
    // The numeric pad with NumLock off: the keys it stands for.
    case XKB_KEY_KP_Home:
        return Qt::Key_Home;
    case XKB_KEY_KP_End:
        return Qt::Key_End;
    case XKB_KEY_KP_Left:
        return Qt::Key_Left;
    case XKB_KEY_KP_Right:
        return Qt::Key_Right;
    case XKB_KEY_KP_Up:
        return Qt::Key_Up;
    case XKB_KEY_KP_Down:
        return Qt::Key_Down;
    case XKB_KEY_KP_Prior:
        return Qt::Key_PageUp;
    case XKB_KEY_KP_Next:
        return Qt::Key_PageDown;
    case XKB_KEY_KP_Insert:
        return Qt::Key_Insert;
    case XKB_KEY_KP_Delete:
        return Qt::Key_Delete;
    case XKB_KEY_KP_Begin:
        return Qt::Key_Clear;
    default:
        break;
    }
    // Qt numbers its dead keys as X does, moved up into its own range.
    if ((sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_currency) ||
        (sym >= XKB_KEY_dead_a && sym <= XKB_KEY_dead_greek) ||
        (sym >= XKB_KEY_dead_lowline && sym <= XKB_KEY_dead_longsolidusoverlay))
        return int(sym - XKB_KEY_dead_grave + Qt::Key_Dead_Grave);
    // Latin-1 keysyms are their characters; Qt names a letter by its capital.
    if (sym >= 0x20 && sym < 0x100)
        return int(QChar::toUpper(char32_t(sym)));
    // Keypad digits are left to the text below, so keypad 1 becomes Key_1 and deliver adds the
    // keypad modifier. Enter is let in here because its text is a carriage return, which the text
    // step turns down.
    if ((sym >= 0xff00 && !keypad(sym)) || sym == XKB_KEY_KP_Enter)
        if (const auto code = X11Keysyms::fromKeysym(sym))
            if (const auto key = KeyCodeMap::qtKey(*code))
                return *key;
    const QList<uint> chars = text.toUcs4();
    if (!chars.isEmpty() && chars.front() >= 0x20 && chars.front() != 0x7f)
        return int(QChar::toUpper(char32_t(chars.front())));
    return Qt::Key_unknown;
}

QString utf8Of(xkb_state* state, xkb_keycode_t code) {
    char small[64];
    // The length returned leaves out the NUL and is the full one even when the text was cut: 63
    // bytes fit in small, while 64 are read again into 65.
    const int n = xkb_state_key_get_utf8(state, code, small, sizeof small);
    if (n < int(sizeof small))
        return QString::fromUtf8(small, n);
    QByteArray big(n + 1, Qt::Uninitialized);
    xkb_state_key_get_utf8(state, code, big.data(), big.size());
    return QString::fromUtf8(big.constData(), n);
}

} // namespace

struct WaylandKeyboard::Listeners {
    static void keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
        static_cast<WaylandKeyboard*>(data)->takeKeymap(format, fd, size);
    }
    static void enter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
        static_cast<WaylandKeyboard*>(data)->enter(surface);
    }
    static void leave(void* data, wl_keyboard*, uint32_t, wl_surface* surface) {
        static_cast<WaylandKeyboard*>(data)->leave(surface);
    }
    static void key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
        auto* self = static_cast<WaylandKeyboard*>(data);
        if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
            self->pressed(key, false);
        else
            self->released(key);
    }
    static void modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                          uint32_t locked, uint32_t group) {
        static_cast<WaylandKeyboard*>(data)->updateModifiers(depressed, latched, locked, group);
    }
    static void repeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
        static_cast<WaylandKeyboard*>(data)->setRepeat(rate, delay);
    }
    static constexpr wl_keyboard_listener keyboard{&keymap, &enter,     &leave,
                                                   &key,    &modifiers, &repeatInfo};
};

WaylandKeyboard::WaylandKeyboard(wl_keyboard* keyboard, QObject* parent)
    : QObject(parent), keyboard_(keyboard) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Without a context every keymap is refused and no key is delivered; without a compose table
    // only the sequences are missing.
    if (context_) {
        composeTable_ = xkb_compose_table_new_from_locale(context_, composeLocale().constData(),
                                                          XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (composeTable_)
            compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, &WaylandKeyboard::repeatNow);
    wl_keyboard_add_listener(keyboard_, &Listeners::keyboard, this);
}

WaylandKeyboard::~WaylandKeyboard() {
    // The release request exists from version 3 on; under an older one only the proxy can be
    // destroyed.
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
    xkb_compose_state_unref(compose_);
    xkb_compose_table_unref(composeTable_);
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

// Owns fd and closes it whatever the outcome. The old keymap and state are replaced only when both
// new ones could be made; a refused keymap leaves the old pair in use and is logged once.
void WaylandKeyboard::takeKeymap(uint32_t format, int fd, uint32_t size) {
    xkb_keymap* keymap = nullptr;
    struct stat file {};
    // Reading a mapping past the file's end is a SIGBUS, not an error.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && context_ && size > 0 &&
        size <= kMaxKeymapSize && fstat(fd, &file) == 0 && file.st_size >= off_t(size)) {
        // Since version 7 the compositor may share one read-only mapping with every client.
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text ends with a NUL within size; one that does not is cut at size.
            keymap =
                xkb_keymap_new_from_buffer(context_, static_cast<const char*>(text),
                                           strnlen(static_cast<const char*>(text), size),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
        }
    }
    close(fd);
    // Having no keymap to send is no refusal, so nothing is logged and the old one stays.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP)
        return;
    xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
    if (!state) {
        xkb_keymap_unref(keymap);
        if (!keymapRefusalLogged_)
            Diag::log(WaylandTexts::keymapRefused);
        keymapRefusalLogged_ = true;
        return;
    }
    // A held key may mean something else in the new keymap.
    repeat_.stop();
    if (compose_)
        xkb_compose_state_reset(compose_);
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    // The new state has no modifiers active until the next modifiers event.
    state_ = state;
}

void WaylandKeyboard::enter(wl_surface* surface) {
    // Keys already down stay unreplayed: they were pressed for another surface.
    focus_ = surface;
    if (entered)
        entered(surface);
}

void WaylandKeyboard::leave(wl_surface* surface) {
    // The repeat and a half-typed sequence end with the focus, so that neither carries over to the
    // next surface.
    repeat_.stop();
    if (compose_)
        xkb_compose_state_reset(compose_);
    // focus_ still holds during the callback and is cleared after it, unless the callback ended
    // this object.
    QPointer<WaylandKeyboard> alive(this);
    // A copy, so that a receiver ending this object keeps its own captures meanwhile.
    if (const auto receiver = left)
        receiver(surface);
    if (alive)
        focus_ = nullptr;
}

void WaylandKeyboard::pressed(uint32_t key, bool autoRepeat) {
    if (!state_ || !focus_)
        return;
    // Wayland sends evdev codes; XKB's are 8 higher, as on X.
    const xkb_keycode_t code = key + 8;
    xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, code);
    QString text = utf8Of(state_, code);
    // The newest press takes over the repeat, and a key that does not repeat, as Shift usually
    // does not, ends it. Repeated presses leave the timer to repeatNow.
    if (!autoRepeat) {
        repeat_.stop();
        if (repeatRate_ > 0 && xkb_keymap_key_repeats(keymap_, code)) {
            repeatKey_ = key;
            repeat_.start(repeatDelayMs_);
        }
    }
    // The feed ignores modifier keys rather than accepting them, so pressing Shift in mid-sequence
    // does not break it.
    if (compose_ && sym != XKB_KEY_NoSymbol &&
        xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(compose_)) {
        case XKB_COMPOSE_COMPOSING:
            // The key still goes out as a press, but types nothing yet.
            text.clear();
            break;
        case XKB_COMPOSE_COMPOSED: {
            char composed[64];
            const int n = xkb_compose_state_get_utf8(compose_, composed, sizeof composed);
            // After dead_acute and e in a UTF-8 locale, text is é and sym becomes eacute, so qtKey
            // sees the finished character. n may exceed the buffer, whose last byte is the NUL.
            text = QString::fromUtf8(composed, qMin(n, int(sizeof composed) - 1));
            if (const xkb_keysym_t one = xkb_compose_state_get_one_sym(compose_))
                sym = one;
            xkb_compose_state_reset(compose_);
            break;
        }
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(compose_);
            // The key that broke the sequence is swallowed: no press is delivered for it.
            return;
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }
    deliver(QEvent::KeyPress, code, sym, text, autoRepeat);
}

void WaylandKeyboard::released(uint32_t key) {
    // Releasing another key leaves the repeat running. This comes before the focus check, so that
    // the timer stops even without a focus.
    if (key == repeatKey_)
        repeat_.stop();
    if (!state_ || !focus_)
        return;
    // Releases are not fed to compose: after dead_acute and e, the release says e, not é.
    const xkb_keycode_t code = key + 8;
    deliver(QEvent::KeyRelease, code, xkb_state_key_get_one_sym(state_, code), utf8Of(state_, code),
            false);
}

// A repeat is a release and a press, both marked as repeats. When the release's receiver has ended
// this object, no member may be touched any more; a focus lost meanwhile is caught by pressed.
void WaylandKeyboard::repeatNow() {
    if (!state_ || !focus_ || repeatRate_ <= 0) {
        repeat_.stop();
        return;
    }
    // The first wait was repeatDelayMs_; from here on the rate sets it: 25 a second gives 40 ms.
    repeat_.setInterval(1000 / repeatRate_);
    const xkb_keycode_t code = repeatKey_ + 8;
    if (!deliver(QEvent::KeyRelease, code, xkb_state_key_get_one_sym(state_, code),
                 utf8Of(state_, code), true))
        return;
    pressed(repeatKey_, true);
}

void WaylandKeyboard::updateModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                      uint32_t group) {
    // The compositor works out the modifiers, so key events do not update this state themselves.
    // group goes in as the locked layout, with the depressed and latched layouts 0.
    if (state_)
        xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::setRepeat(int32_t rate, int32_t delay) {
    // At most 1000 a second, so that the interval in repeatNow is at least 1 ms; 0 turns repeating
    // off.
    repeatRate_ = qBound(0, rate, 1000);
    repeatDelayMs_ = qMax(0, delay);
    if (repeatRate_ == 0)
        repeat_.stop();
}

// Needs state_ to be set. False means that the callback destroyed this object, and the caller must
// then return without touching it; having no callback counts as true.
bool WaylandKeyboard::deliver(int type, uint32_t keycode, uint32_t keysym, const QString& text,
                              bool autoRepeat) {
    if (!key)
        return true;
    Qt::KeyboardModifiers modifiers;
    const struct {
        const char* name;
        Qt::KeyboardModifier qt;
    } names[] = {{XKB_MOD_NAME_SHIFT, Qt::ShiftModifier},
                 {XKB_MOD_NAME_CTRL, Qt::ControlModifier},
                 {XKB_MOD_NAME_ALT, Qt::AltModifier},
                 {XKB_MOD_NAME_LOGO, Qt::MetaModifier}};
    // The answer is -1 for a modifier the keymap does not know, hence the test for above 0.
    for (const auto& m : names)
        if (xkb_state_mod_name_is_active(state_, m.name, XKB_STATE_MODS_EFFECTIVE) > 0)
            modifiers |= m.qt;
    if (keypad(keysym))
        modifiers |= Qt::KeypadModifier;
    QKeyEvent event(QEvent::Type(type), qtKey(keysym, text), modifiers, keycode, keysym,
                    xkb_state_serialize_mods(state_, XKB_STATE_MODS_EFFECTIVE), text, autoRepeat);
    QPointer<WaylandKeyboard> alive(this);
    // Called through a copy, as the callback may end this object and key with it. The event lives
    // on this stack, so the receiver must not keep it.
    const auto receiver = key;
    receiver(focus_, event);
    return !alive.isNull();
}

} // namespace brelwick
