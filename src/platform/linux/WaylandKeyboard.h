#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

struct wl_keyboard;
struct wl_surface;
struct xkb_compose_state;
struct xkb_compose_table;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
class QKeyEvent;

namespace brelwick {

/// One seat's keyboard as a Wayland compositor sends it to this client, turned into the key
/// events Qt would deliver on X11 for the same keys: the compositor's keymap, the locale's
/// compose sequences (dead keys) and the compositor's repeat. Events come from the
/// connection's dispatching; destroy this before the connection.
class WaylandKeyboard final : public QObject {
    Q_OBJECT
public:
    /// Takes over keyboard (released/destroyed with this object).
    explicit WaylandKeyboard(wl_keyboard* keyboard, QObject* parent = nullptr);
    ~WaylandKeyboard() override;

    /// The surface that has the keyboard focus, or null.
    wl_surface* focus() const { return focus_; }

    std::function<void(wl_surface*)> entered; // keyboard focus came to surface
    std::function<void(wl_surface*)> left;    // and left it (before focus() turns null)
    /// Each key as Qt would deliver it: QEvent::KeyPress and QEvent::KeyRelease, with Qt key,
    /// modifiers, text (composed), nativeScanCode (the XKB keycode), nativeVirtualKey (the
    /// keysym), nativeModifiers (the XKB state's depressed|latched|locked mods). A held key
    /// repeats as on X11: an autoRepeat() release and press for each repeat. A key that
    /// starts a compose sequence is a press with no text; one that breaks it, no press.
    /// The callback may destroy this object.
    std::function<void(wl_surface* surface, QKeyEvent& event)> key;

private:
    struct Listeners;
    friend struct Listeners;

    void takeKeymap(uint32_t format, int fd, uint32_t size);
    void enter(wl_surface* surface);
    void leave(wl_surface* surface);
    void pressed(uint32_t key, bool autoRepeat);
    void released(uint32_t key);
    void repeatNow();
    void updateModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void setRepeat(int32_t rate, int32_t delay);
    // False when the callback destroyed this object.
    bool deliver(int type, uint32_t keycode, uint32_t keysym, const QString& text, bool autoRepeat);

    wl_keyboard* keyboard_;
    wl_surface* focus_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    bool keymapRefusalLogged_ = false;
    // Repeat as the compositor asks: keys per second (0: none) after delayMs.
    int repeatRate_ = 0;
    int repeatDelayMs_ = 0;
    uint32_t repeatKey_ = 0;
    QTimer repeat_;
};

} // namespace brelwick
