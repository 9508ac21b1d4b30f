#pragma once

#include "awake/SleepBlocker.h"
#include "lock/ClearSecureField.h"
#include "lock/ClockFormatter.h"
#include "lock/FingerprintRequest.h"
#include "lock/LockScreens.h"
#include "lock/LockView.h"
#include "lock/UnlockGate.h"
#include "lock/WallpaperMaker.h"
#include "platform/FrontmostApp.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QTimer;

namespace brelwick {

class ApplicationServices;
class Biometrics;
class Clock;
class InputGrab;
class LockLook;
class LockCover;
class LockWindow;
class ObscuredWindows;
class PasswordStore;
class PowerAssertions;
class Prefs;
class WindowFill;

/// What the lock reaches of the desktop; all outlive the controller.
struct LockServices {
    Clock& clock;
    ApplicationServices& app;
    FrontmostApp& frontmost;
    InputGrab& input;
    ObscuredWindows& obscured;
    WindowFill& fill;
    PowerAssertions& power;
    Biometrics& biometrics;
    const PasswordStore& passwords;
    const Prefs& prefs;
    const LockLook& look;
    /// Where the compositor keeps the lock above everything (Wayland); none: the windows
    /// are raised and grab input themselves.
    LockCover* cover = nullptr;
};

/// The fake lock: every screen covered, input held in the password field, the machine
/// kept awake, until the user's own password (or a fingerprint) lifts it.
class LockController final : public QObject {
    Q_OBJECT
public:
    /// The blocking waits of one raise together (services that hang), all after the grab.
    static constexpr int kRaiseBudgetMs = 250;

    /// devTimeout: the test lock lifts itself after that many seconds.
    LockController(LockServices services, std::optional<double> devTimeout,
                   QObject* parent = nullptr);
    ~LockController() override;

    /// Windows below all others and no input grabs: for working on the lock screen itself.
    void setDebugOverlay(bool on) { screens_.setDebugOverlay(on); }
    /// How long a fingerprint request may stay pending (tests shorten it).
    void setFingerprintTimeout(std::chrono::milliseconds timeout) { touch_.setTimeout(timeout); }

    void lock();
    bool isLocked() const { return isLocked_; }
    /// Runs at every unlock; without it the application terminates.
    std::function<void()> onUnlock;

    const QList<LockWindow*>& windows() const { return screens_.windows(); }
    /// The main screen's view and its widgets; null while unlocked.
    LockView* view() const { return view_; }
    ClearSecureField* field() const { return view_ ? view_->field() : nullptr; }
    QLabel* message() const { return view_ ? view_->message() : nullptr; }
    QLabel* clock() const { return view_ ? view_->clock() : nullptr; }
    QLabel* dateLabel() const { return view_ ? view_->dateLabel() : nullptr; }
    QAbstractButton* touchBtn() const { return view_ ? view_->touchBtn() : nullptr; }
    qint64 failures() const { return gate_.failures(); }
    Clock::Moment blockedUntil() const { return gate_.blockedUntil(); }
    bool bioBusy() const { return touch_.pending(); }
    /// A typed password is being checked; the field is disabled until it ends.
    bool checking() const { return checking_; }
    int timerCount() const { return int(timers_.size()); }
    std::optional<RunningApp> previousApp() const { return previousApp_; }
    /// The window that holds the field; null while unlocked.
    LockWindow* keyWindow() const { return screens_.keyWindow(); }

    /// The main screen's view for screen, for a controller that is never locked (the
    /// preview). The caller owns the view.
    LockView* lockView(QScreen* screen);

public Q_SLOTS:
    void screensChanged();
    void tryFingerprint();
    void submit();

private:
    void passwordChecked(bool ok);
    void inputReadyChanged(bool ready);
    void unlock();
    void coverScreens();
    void refocus();
    void updateClock();
    void shake();
    void cancelFingerprint();
    void fingerprintFinished(bool ok, int code);

    LockView* buildLockView(QScreen* screen, const QImage& wallpaper, QDeadlineTimer budget);
    /// The pictures of the windows at indices screens, decoded for the covering serial.
    void showWallpapers(quint64 serial, const QList<qsizetype>& screens,
                        const QList<QImage>& pictures,
                        const QList<WallpaperMaker::Uploaded>& uploaded);
    void tick();

    LockServices s_;
    LockScreens screens_;
    UnlockGate gate_;
    FingerprintRequest touch_;
    QPointer<LockView> view_;
    std::optional<RunningApp> previousApp_;
    QList<QTimer*> timers_;
    SleepBlocker sleep_;
    std::optional<double> devTimeout_;
    bool isLocked_ = false;
    bool checking_ = false;
    quint64 checkSerial_ = 0;
    quint64 coverSerial_ = 0;
    WallpaperMaker pictures_;
    std::optional<ClockFormatter> formatter_;
    QDeadlineTimer raiseBudget_;
};

} // namespace brelwick
