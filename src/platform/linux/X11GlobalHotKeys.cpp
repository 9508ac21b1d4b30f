/*
 * Turns key combinations into passive grabs on the X root window and reports presses as queued
 * signals. registerHotKey() resolves the key to a keycode through symbols_ and records its grabs
 * in grabs_, which keyPressed() searches and unregisterAll() releases. A second listener keeps
 * symbols_ in step with the keyboard mapping. Without an X connection the object stays inert and
 * registration is refused.
 */
#include "platform/linux/X11GlobalHotKeys.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11Keysyms.h"

#include <QLoggingCategory>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace brelwick {

Q_LOGGING_CATEGORY(lcX11Keys, "brelwick.hotkeys.x11")

namespace {

// The modifiers that tell one shortcut from another; CapsLock and NumLock are left out so that
// keyPressed() can ignore them.
constexpr quint16 kUsedModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr xcb_keysym_t kNumLock = 0xff7f;

// Replies, errors and keycode lists from xcb are allocated with malloc, so they have to go through
// free() and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

X11GlobalHotKeys::X11GlobalHotKeys(QObject* parent)
    : GlobalHotKeys(parent), x_(X11Connection::get()) {
    if (!x_)
        return;
    connection_ = x_->connection();
    root_ = x_->root();
    symbols_ = xcb_key_symbols_alloc(connection_);
    listeners_ << x_->listen(XCB_KEY_PRESS, [this](const xcb_generic_event_t* event) {
        return keyPressed(reinterpret_cast<const xcb_key_press_event_t*>(event));
    });
    listeners_ << x_->listen(XCB_MAPPING_NOTIFY, [this](const xcb_generic_event_t* event) {
        // The table is refreshed before the signal is queued, so a slot that registers again
        // already resolves keys by the new mapping. Grabs already held stay on their old keycodes
        // here.
        xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t*>(
                                                   const_cast<xcb_generic_event_t*>(event)));
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT keyboardChanged(); }, Qt::QueuedConnection);
        // Qt follows the new layout too.
        return false;
    });
    // XWayland accepts root grabs but hands over only keys pressed in its own windows.
    const char name[] = "XWAYLAND";
    std::unique_ptr<xcb_query_extension_reply_t, FreeDeleter> xwayland(xcb_query_extension_reply(
        connection_, xcb_query_extension(connection_, sizeof name - 1, name), nullptr));
    xwayland_ = xwayland && xwayland->present;
}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    // Gone with the application: its connection, grabs and listeners went with it.
    if (!x_ || X11Connection::get() != x_)
        return;
    // The listeners capture this and one of them uses symbols_, so they are removed before the
    // table is freed.
    unregisterAll();
    for (const int id : std::as_const(listeners_))
        x_->unlisten(id);
    xcb_key_symbols_free(symbols_);
}

// Finds which modifier bit NumLock sits on, as this depends on the keyboard mapping. The reply has
// eight rows of keycodes_per_modifier codes: with four per row, a match at index 17 lies in row 4
// and gives 1 << 4 = 16 (Mod2). Returns 0 if NumLock has no key or no row. The zero that ends the
// keycode list stops the inner loop, so unused zero slots cannot match.
quint16 X11GlobalHotKeys::numLockMask() const {
    std::unique_ptr<xcb_keycode_t, FreeDeleter> numLock(
        xcb_key_symbols_get_keycode(symbols_, kNumLock));
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeDeleter> map(
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_),
                                       nullptr));
    if (!numLock || !map)
        return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            for (const xcb_keycode_t* k = numLock.get(); *k; ++k)
                if (codes[modifier * perModifier + i] == *k)
                    return quint16(1u << modifier);
    return 0;
}

// Registers all the lock variants of a combination or none of them. Returns 0 on success,
// kNoSuchKey if the key has no keycode in the current mapping, kTaken if the combination is held
// here or by another client, and otherwise the negated X error code, such as -2 for BadValue.
int X11GlobalHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 mods) {
    if (!connection_)
        return kNoSuchKey;
    const quint32 keysym = X11Keysyms::keysym(keyCode);
    std::unique_ptr<xcb_keycode_t, FreeDeleter> keycodes(
        keysym ? xcb_key_symbols_get_keycode(symbols_, keysym) : nullptr);
    if (!keycodes || *keycodes == XCB_NO_SYMBOL)
        return kNoSuchKey;
    // Only the first keycode is grabbed when several keys produce the same keysym.
    const quint8 keycode = *keycodes;
    const quint16 base = X11Keysyms::xModifiers(mods);
    // X lets a client grab the same combination twice; a second owner here is a refusal.
    for (const Grab& g : std::as_const(grabs_))
        if (g.keycode == keycode && g.modifiers == base)
            return kTaken;
    const quint16 numLock = numLockMask();
    // X matches a grab's modifiers exactly, so the lock states need grabs of their own. For
    // Control (4) with NumLock on 16, the variants are 4, 6, 20 and 22; without a NumLock modifier
    // only 4 and 6 remain.
    QList<quint16> variants{base, quint16(base | XCB_MOD_MASK_LOCK)};
    if (numLock)
        variants << quint16(base | numLock) << quint16(base | numLock | XCB_MOD_MASK_LOCK);

    // Every request is checked on its own, so that a refusal is tied to the grab that
    // caused it rather than reported later to Qt's generic error handler.
    QList<xcb_void_cookie_t> cookies;
    // All requests are sent before the first check waits, which saves a round trip per variant.
    // The asynchronous modes keep the keyboard from freezing when a grab fires.
    for (const quint16 m : variants)
        cookies << xcb_grab_key_checked(connection_, 1, root_, m, keycode, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC);
    int status = 0;
    QList<Grab> held;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(
            xcb_request_check(connection_, cookies[i]));
        if (!error)
            held << Grab{id, keycode, variants[i]};
        else if (status == 0)
            status = error->error_code == XCB_ACCESS ? kTaken : -int(error->error_code);
    }
    // A shortcut that works only in some lock states would be confusing to track, so one refusal
    // releases the variants that succeeded. The first error decides the result.
    if (status != 0) {
        for (const Grab& g : std::as_const(held))
            ungrab(g);
        xcb_flush(connection_);
        return status;
    }
    grabs_ << held;
    if (xwayland_ && !saidXWayland_) {
        saidXWayland_ = true;
        qCWarning(lcX11Keys) << "XWayland: global hot keys fire only while one of the "
                                "session's X windows has the keyboard focus";
    }
    return 0;
}

void X11GlobalHotKeys::ungrab(const Grab& grab) {
    xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers);
}

void X11GlobalHotKeys::unregisterAll() {
    if (!connection_)
        return;
    for (const Grab& g : std::as_const(grabs_))
        ungrab(g);
    grabs_.clear();
    // Ungrab requests are only buffered until the flush; without it other clients could find the
    // keys still taken. The listeners and symbols_ stay, so new keys can be registered afterwards.
    xcb_flush(connection_);
}

bool X11GlobalHotKeys::keyPressed(const xcb_key_press_event_t* press) {
    if (press->event != root_)
        return false;
    // Drops lock and button bits from the state: Control with both locks on, 4 + 2 + 16 = 22,
    // becomes 4. The grab's modifiers are masked in the same way, so the first variant stored
    // already matches.
    const quint16 state = press->state & kUsedModifiers;
    for (const Grab& g : std::as_const(grabs_)) {
        if (g.keycode == press->detail && (g.modifiers & kUsedModifiers) == state) {
            const quint32 id = g.id;
            // Answered in a later turn, never inside the X event dispatch.
            QMetaObject::invokeMethod(
                this, [this, id] { Q_EMIT pressed(id); }, Qt::QueuedConnection);
            // Consumes the press, so Qt does not handle it as ordinary key input as well.
            return true;
        }
    }
    return false;
}

} // namespace brelwick
