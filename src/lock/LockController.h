#pragma once

#include "lock/ClearSecureField.h"
#include "lock/ClockFormatter.h"
#include "lock/LockScreens.h"
#include "platform/FrontmostApp.h"
#include "power/SleepBlocker.h"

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
class FingerprintPanel;
class InputGrab;
class LockLook;
class LockWindow;
class WallpaperView;
class ObscuredWindows;
class PasswordStore;
class PowerAssertions;
class Prefs;

/// What the lock reaches of the desktop; all outlive the controller.
struct LockServices {
    Clock& clock;
    ApplicationServices& app;
    FrontmostApp& frontmost;
    InputGrab& input;
    ObscuredWindows& obscured;
    PowerAssertions& power;
    Biometrics& biometrics;
    const PasswordStore& passwords;
    const Prefs& prefs;
    const LockLook& look;
};

/// The fake lock: every screen covered, input held in the password field, the machine
/// kept awake, until the user's own password (or a fingerprint) lifts it.
class LockController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kBackOffStart = 5;
    static constexpr int kBackOffStepSeconds = 30;
    static constexpr int kBackOffMaxSeconds = 300;
    /// The blocking waits of one raise together (services that hang), all after the grab.
    static constexpr int kRaiseBudgetMs = 250;
    /// A fingerprint request still unanswered after this is given up, as a reader that
    /// never answers would otherwise keep it pending for good.
    static constexpr std::chrono::milliseconds kTouchIDTimeout{30000};

    /// devTimeout: the test lock lifts itself after that many seconds.
    LockController(LockServices services, std::optional<double> devTimeout,
                   QObject* parent = nullptr);
    ~LockController() override;

    /// Windows below all others and no input grabs: for working on the lock screen itself.
    void setDebugOverlay(bool on) { screens_.setDebugOverlay(on); }
    /// How long a fingerprint request may stay pending (tests shorten it).
    void setTouchIDTimeout(std::chrono::milliseconds timeout) { touchIDTimeout_ = timeout; }

    void lock();
    bool isLocked() const { return isLocked_; }
    /// Runs at every unlock; without it the application terminates.
    std::function<void()> onUnlock;

    /// The back-off for the n-th wrong password since the lock was raised; 0 below the fifth.
    static int backOffSeconds(qint64 failures);
    /// How long the fingerprint stays refused after the n-th lockout of the reader: the
    /// password's steps, from the first lockout on.
    static int touchIDLockoutSeconds(qint64 lockouts);

    const QList<LockWindow*>& windows() const { return screens_.windows(); }
    ClearSecureField* field() const { return field_; }
    QLabel* message() const { return message_; }
    QLabel* clock() const { return clock_; }
    QLabel* dateLabel() const { return dateLabel_; }
    QAbstractButton* touchBtn() const;
    qint64 failures() const { return failures_; }
    QDateTime blockedUntil() const { return blockedUntil_; }
    /// Fingerprint requests are refused before this instant (after a lockout).
    QDateTime touchBlockedUntil() const { return touchBlockedUntil_; }
    bool bioBusy() const { return bioBusy_; }
    /// A typed password is being checked; the field is disabled until it ends.
    bool checking() const { return checking_; }
    int timerCount() const { return int(timers_.size()); }
    const SleepBlocker& sleep() const { return sleep_; }
    std::optional<RunningApp> previousApp() const { return previousApp_; }
    /// The window that holds the field; null while unlocked.
    LockWindow* keyWindow() const { return screens_.keyWindow(); }

    /// The main screen's view for screen, holding this controller's widgets, for a
    /// controller that is never locked (the preview). The caller owns the view, and with
    /// it the widgets.
    WallpaperView* lockView(QScreen* screen);

public Q_SLOTS:
    void screensChanged();
    void tryTouchID();
    void controlTextDidChange();
    void submit();

private:
    void passwordChecked(bool ok);
    void unlock();
    void coverScreens();
    void refocus();
    void updateClock();
    void shake();
    void cancelTouchID();
    void touchIDFinished(bool ok, int code);
    void touchIDTimedOut();
    void setBioPanelShown(bool shown);

    WallpaperView* buildLockView(QScreen* screen, const QImage& wallpaper, QDeadlineTimer budget);
    void tick();
    void detachParts();

    LockServices s_;
    LockScreens screens_;
    QPointer<ClearSecureField> field_;
    QPointer<QAbstractButton> touchBtn_;
    std::optional<RunningApp> previousApp_;
    QPointer<QLabel> message_;
    QPointer<QLabel> clock_;
    qint64 failures_ = 0;
    QDateTime blockedUntil_;
    QList<QTimer*> timers_;
    SleepBlocker sleep_;
    std::optional<double> devTimeout_;
    QPointer<QLabel> dateLabel_;
    std::optional<quint64> bioCtx_;
    bool bioBusy_ = false;
    bool isLocked_ = false;
    bool checking_ = false;
    quint64 checkSerial_ = 0;

    quint64 bioSerial_ = 0;
    QPointer<FingerprintPanel> bioPanel_;
    QTimer* bioTimeout_ = nullptr;
    std::chrono::milliseconds touchIDTimeout_ = kTouchIDTimeout;
    qint64 touchLockouts_ = 0;
    QDateTime touchBlockedUntil_;
    std::optional<ClockFormatter> formatter_;
    QDeadlineTimer raiseBudget_;
};

} // namespace brelwick
