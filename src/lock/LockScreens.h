#pragma once

#include "platform/ObscuredWindows.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>

class QScreen;
class QTimer;

namespace brelwick {

class ApplicationServices;
class InputGrab;
class LockCover;
class LockWindow;

/// The lock's windows among the screens and the other clients' windows: one per screen,
/// stacked in one order of our own (the window with the field on top), raised only when a
/// window that is not ours covers one of them, put back when another client unmaps, moves
/// or ungrabs them, and rebuilt when the screens change. All of it answers what the window
/// server reports: a lock left alone asks the server nothing.
class LockScreens final : public QObject {
    Q_OBJECT
public:
    struct Services {
        ApplicationServices& app;
        InputGrab& input;
        ObscuredWindows& obscured;
        LockCover* cover = nullptr;
    };
    /// Restacks come at most this often, however fast other windows rise.
    static constexpr int kRestackGapMs = 200;
    /// A grab held elsewhere is tried again this often, this many times, then every
    /// kGrabFloorMs until it is ours.
    static constexpr int kGrabRetryMs = 10;
    static constexpr int kGrabRetryTries = 50;
    static constexpr int kGrabFloorMs = 1000;
    /// The focus taken by another window comes back after this.
    static constexpr int kRefocusGapMs = 200;
    /// The caret stops blinking after this long without a key, as desktops do: a lock left
    /// alone then paints nothing at all.
    static constexpr int kCaretRestMs = 10000;

    explicit LockScreens(Services services, QObject* parent = nullptr);
    ~LockScreens() override;

    /// Windows below all others and no input grabs.
    void setDebugOverlay(bool on) { debugOverlay_ = on; }
    bool debugOverlay() const { return debugOverlay_; }
    /// Where every key typed into one of the windows belongs (the password field).
    void setFocusTarget(QWidget* target);
    void setCaretRest(int ms) { caretRestMs_ = ms; }

    /// Covers every screen with a new window and takes the input on the main screen's;
    /// the old windows go only then, so input is never free. The first call also starts
    /// watching the screens and the stacking. Returns the main screen's window.
    LockWindow* cover();
    /// Drops every window, gives the input back and stops watching.
    void clear();
    bool active() const { return active_; }

    const QList<LockWindow*>& windows() const { return windows_; }
    /// The window that holds the focus target; null while none does.
    LockWindow* keyWindow() const;

    /// Takes the input (again) on the key window; retried soon while another client holds it.
    void grabInput();
    /// Typed keys come to us: the keyboard is held (or the debug overlay takes none).
    bool inputReady() const { return inputReady_; }
    /// Makes the window that holds the target key again when it lost that.
    void refocus();

Q_SIGNALS:
    /// The screens changed; several changes of one event-loop turn make one signal.
    void screensChanged();
    /// The keyboard became ours, or was lost to another client and not taken back.
    void inputReadyChanged(bool ready);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void retire(const QList<LockWindow*>& old);
    QList<quint64> stackOrder() const;
    LockWindow* windowWithId(quint64 id) const;
    bool oursOverlap() const;
    void onNotice(const ObscuredWindows::Notice& notice);
    void onObscured();
    void restackIfCovered();
    void scheduleRepair();
    void repair();
    void scheduleRefocus();
    void observeScreens();
    void stopObserving();
    void scheduleScreensChanged();
    void watchScreen(QScreen* screen);
    void setInputReady(bool ready);
    /// The compositor covers the screens with our windows (Wayland): nothing to raise or grab.
    bool covered() const;
    void beginCover();
    void coverReady(bool ready);
    bool coverUp_ = false;
    bool coverUpLogged_ = false;
    bool coverRefusalLogged_ = false;
    QTimer* coverRetry_ = nullptr;

    Services s_;
    QList<LockWindow*> windows_;
    QList<QPointer<LockWindow>> retired_;
    QPointer<QWidget> target_;
    LockWindow* mainWindow_ = nullptr;
    bool debugOverlay_ = false;
    bool active_ = false;
    bool rebuildQueued_ = false;
    bool restackQueued_ = false;
    bool repairQueued_ = false;
    bool regrab_ = false;
    bool inputReady_ = false;
    QList<quint64> displaced_;
    bool grabRefusalLogged_ = false;
    int grabTries_ = 0;
    QTimer* grabRetry_ = nullptr;
    QTimer* refocusLater_ = nullptr;
    void restCaret();
    void wakeCaret();
    QTimer* caretRest_ = nullptr;
    int caretRestMs_ = kCaretRestMs;
    /// The blink as it was before the caret rested; none while it blinks.
    std::optional<int> caretFlashMs_;
    QElapsedTimer sinceRestack_;
    QList<QMetaObject::Connection> screenConnections_;
};

} // namespace brelwick
