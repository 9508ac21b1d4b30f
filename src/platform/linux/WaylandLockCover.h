#pragma once

#include "platform/LockCover.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

struct ext_session_lock_manager_v1;
struct ext_session_lock_v1;
struct wl_buffer;
struct wl_compositor;
struct wl_cursor_theme;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_input_inhibit_manager_v1;
struct zwlr_input_inhibitor_v1;
struct zwlr_layer_shell_v1;
struct zwp_keyboard_shortcuts_inhibit_manager_v1;

namespace brelwick {

class WaylandConnection;
class WaylandKeyboard;

/// The lock's cover as a Wayland compositor allows it, the strongest it offers: its session
/// lock; else an overlay layer above everything with every other client's input held back
/// (older wlroots) or with the desktop's shortcuts held back (Plasma); else a full-screen
/// window on each output (GNOME). Each lock speaks on a connection of its own, so that a
/// compositor that refuses it (another locker holds the input) ends only that connection.
/// The hosted windows are painted into each surface's frames where they repaint, nowhere
/// else.
class WaylandLockCover final : public QObject, public LockCover {
    Q_OBJECT
public:
    /// The kind that the compositor behind connection offers, from its globals.
    static Kind kindOffered(const WaylandConnection& connection);

    /// display: the compositor to cover on, WAYLAND_DISPLAY when empty.
    WaylandLockCover(Kind kind, QByteArray display, QObject* parent = nullptr);
    ~WaylandLockCover() override;

    Kind kind() const override { return kind_; }
    QString detail() const override;
    bool begin() override;
    void host(QWidget* window, QScreen* screen) override;
    void unhost(QWidget* window) override;
    void end() override;
    bool inputReady() const override { return inputReady_; }

private:
    struct Surface;
    struct Listeners;
    friend struct Listeners;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void addOutput(wl_output* output);
    void removeOutput(wl_output* output);
    void mapFullScreen(Surface& surface);
    void followSeat(wl_seat* seat, uint32_t capabilities);
    void configured(Surface& surface, uint32_t serial, int width, int height);
    void placeWindow(Surface& surface);
    void scheduleFlush();
    void flush();
    void draw(Surface& surface);
    void drawBlank(Surface& surface);
    void shown(Surface& surface);
    void sessionLocked();
    void refused();
    void connectionLost();
    void updateReady();
    void pointerEntered(uint32_t serial, wl_surface* surface, double x, double y);
    void pointerMoved(double x, double y);
    void pointerButton(uint32_t button, bool pressed);
    void keyboardEntered(wl_surface* surface);
    void reclaimKeyboard();
    Surface* surfaceOf(wl_surface* surface) const;
    Surface* surfaceFor(QScreen* screen) const;
    QWidget* keyTarget() const;
    void dropAll();

    Kind kind_;
    QByteArray display_;
    std::unique_ptr<WaylandConnection> connection_;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    ext_session_lock_manager_v1* lockManager_ = nullptr;
    ext_session_lock_v1* lock_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    zwlr_input_inhibit_manager_v1* inhibitManager_ = nullptr;
    zwlr_input_inhibitor_v1* inhibitor_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* shortcutsManager_ = nullptr;
    std::vector<std::unique_ptr<Surface>> surfaces_;
    struct Hosted {
        QPointer<QWidget> window;
        QPointer<QScreen> screen;
    };
    std::vector<Hosted> hosted_;
    wl_seat* seat_ = nullptr;
    std::unique_ptr<WaylandKeyboard> keyboard_;
    wl_pointer* pointer_ = nullptr;
    wl_cursor_theme* cursorTheme_ = nullptr;
    wl_surface* cursorSurface_ = nullptr;
    Surface* pointerOver_ = nullptr;
    QPointF pointerAt_;
    Qt::MouseButtons buttons_;
    QPointer<QWidget> pressedOn_;
    bool active_ = false;
    bool locked_ = false;
    bool keyboardOnUs_ = false;
    bool inputReady_ = false;
    bool flushQueued_ = false;
    bool rendering_ = false;
    bool failed_ = false;
    bool reclaimQueued_ = false;
    QElapsedTimer sinceReclaim_;
};

} // namespace brelwick
