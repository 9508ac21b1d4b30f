#include "lock/LockController.h"

#include "diag/Diag.h"
#include "lock/ClearSecureField.h"
#include "lock/LockLook.h"
#include "lock/LockPrompt.h"
#include "lock/LockView.h"
#include "lock/LockWindow.h"
#include "lock/PasswordPill.h"
#include "lock/WallpaperView.h"
#include "password/PasswordStore.h"
#include "platform/ApplicationServices.h"
#include "platform/Biometrics.h"
#include "platform/Clock.h"
#include "platform/InputGrab.h"
#include "platform/ObscuredWindows.h"
#include "prefs/Prefs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <future>
#include <system_error>
#include <vector>

namespace brelwick {
namespace {

constexpr int kGrabRetryMs = 10;
constexpr int kGrabRetryTries = 50;

// Timers take whole milliseconds in an int; a test timeout is never negative or endless.
int timeoutMs(double seconds) {
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

} // namespace

LockController::LockController(LockServices services, std::optional<double> devTimeout,
                               QObject* parent)
    : QObject(parent), s_(services), field_(new ClearSecureField), touchBtn_(new QToolButton),
      message_(new QLabel), clock_(new QLabel),
      blockedUntil_(QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC)), sleep_(services.power),
      devTimeout_(devTimeout), dateLabel_(new QLabel) {
    connect(field_.data(), &QLineEdit::returnPressed, this, &LockController::submit);
    connect(field_.data(), &QLineEdit::textEdited, this, &LockController::controlTextDidChange);
    touchBtn_->setIcon(QIcon::fromTheme(QStringLiteral("fingerprint")));
    touchBtn_->setAccessibleName(QStringLiteral("Touch ID"));
    static_cast<QToolButton*>(touchBtn_.data())->setAutoRaise(true);
    connect(touchBtn_.data(), &QAbstractButton::clicked, this, &LockController::tryTouchID);
    s_.obscured.setHandler([this](quint64 id) { onObscured(id); });
}

LockController::~LockController() {
    s_.obscured.setHandler({});
    if (isLocked_) {
        // Ending with the lock up (the process is going away): give everything back.
        for (QTimer* t : std::as_const(timers_))
            delete t;
        timers_.clear();
        sleep_.releaseAll();
        stopObservingScreens();
        s_.input.release();
    }
    detachParts();
    qDeleteAll(windows_);
    windows_.clear();
    for (const QPointer<LockWindow>& w : std::as_const(retired_))
        delete w.data();
    // Widgets inside a view that a caller owns (the preview's) go with that view.
    for (QWidget* part : {static_cast<QWidget*>(field_), static_cast<QWidget*>(touchBtn_),
                          static_cast<QWidget*>(message_), static_cast<QWidget*>(clock_),
                          static_cast<QWidget*>(dateLabel_)})
        if (part && !part->parentWidget())
            delete part;
}

QAbstractButton* LockController::touchBtn() const {
    return touchBtn_.data();
}

int LockController::backOffSeconds(qint64 failures) {
    if (failures < kBackOffStart)
        return 0;
    const qint64 steps = failures - (kBackOffStart - 1);
    return int(
        std::min<qint64>(kBackOffStepSeconds * std::min<qint64>(steps, 1000), kBackOffMaxSeconds));
}

LockWindow* LockController::keyWindow() const {
    for (LockWindow* w : windows_)
        if (w->isAncestorOf(field_.data()))
            return w;
    return nullptr;
}

void LockController::lock() {
    if (isLocked_)
        return;
    isLocked_ = true;
    grabRefusalLogged_ = false;
    grabTries_ = 0;

    const auto front = s_.frontmost.frontmost();
    if (front && front->pid != QCoreApplication::applicationPid())
        previousApp_ = front;
    else
        previousApp_.reset();

    formatter_.reset(); // made again, after the grab, for the locale as it is now
    coverScreens();
    s_.app.setActivationPolicy(ApplicationServices::ActivationPolicy::regular);
    s_.app.setPresentationOptions(ApplicationServices::kLockPresentation);
    grabInput();
    s_.app.activateIgnoringOtherApps();
    for (LockWindow* w : std::as_const(windows_))
        w->orderFrontRegardless();
    sleep_.holdAll();

    auto* tick = new QTimer(this);
    tick->setInterval(1000);
    connect(tick, &QTimer::timeout, this, &LockController::tick);
    tick->start();
    timers_.append(tick);

    if (devTimeout_) {
        auto* timeout = new QTimer(this);
        timeout->setSingleShot(true);
        timeout->setInterval(timeoutMs(*devTimeout_));
        connect(timeout, &QTimer::timeout, this, &LockController::unlock);
        timeout->start();
        timers_.append(timeout);
    }
    observeScreens();
    updateClock();
}

void LockController::coverScreens() {
    // The shared widgets leave the old views first; the old windows go only once the new
    // ones hold the grab, so input is never free during a rebuild.
    detachParts();
    const QList<LockWindow*> old = std::exchange(windows_, {});

    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* mainScreen = QGuiApplication::primaryScreen();
    if (!mainScreen && !screens.isEmpty())
        mainScreen = screens.first();
    const auto stacking =
        debugOverlay_ ? LockWindow::Stacking::below : LockWindow::Stacking::overlay;

    LockWindow* mainWindow = nullptr;
    for (QScreen* screen : screens) {
        auto* window = new LockWindow(screen, stacking);
        window->installEventFilter(this);
        window->orderFrontRegardless();
        windows_.append(window);
        if (screen == mainScreen && !mainWindow)
            mainWindow = window;
    }
    grabInput();
    for (LockWindow* window : std::as_const(windows_))
        s_.obscured.watch(window->winId());
    retire(old);

    // Input is held: now decode the pictures and build the views. The other screens'
    // pictures are decoded on helper threads meanwhile; the look is stateless, and the
    // screens do not change while this thread waits for them.
    std::vector<std::pair<LockWindow*, std::future<QImage>>> others;
    for (LockWindow* window : std::as_const(windows_)) {
        if (window == mainWindow)
            continue;
        const QScreen* screen = window->lockScreen();
        others.emplace_back(window, startWallpaper(screen));
    }
    if (mainWindow) {
        QScreen* screen = mainWindow->lockScreen();
        mainWindow->setContent(buildLockView(screen, s_.look.wallpaper(screen)));
    }
    for (auto& [window, picture] : others)
        window->setContent(LockView::wallpaperOnly(picture.get()));
    updateClock();

    s_.app.activateIgnoringOtherApps();
    if (mainWindow) {
        mainWindow->makeKeyAndOrderFront();
        field_->setFocus(Qt::OtherFocusReason);
    }
}

WallpaperView* LockController::buildLockView(QScreen* screen, const QImage& wallpaper) {
    // The one place the main screen's view is made.
    const LockViewLook look{s_.prefs.macStyle(), s_.prefs.touchID() && s_.biometrics.available(),
                            s_.look.avatar(), s_.look.userName(), screen->devicePixelRatio()};
    const LockViewParts parts{field_.data(), clock_.data(), dateLabel_.data(), message_.data(),
                              touchBtn_.data()};
    WallpaperView* view = LockView::build(wallpaper, screen->geometry().height(), parts, look);
    connect(view, &WallpaperView::clicked, this, &LockController::tryTouchID);
    return view;
}

WallpaperView* LockController::lockView(QScreen* screen) {
    if (!screen || isLocked_)
        return nullptr;
    detachParts();
    WallpaperView* view = buildLockView(screen, s_.look.wallpaper(screen));
    updateClock();
    return view;
}

std::future<QImage> LockController::startWallpaper(const QScreen* screen) const {
    const LockLook& look = s_.look;
    try {
        return std::async(std::launch::async, [&look, screen] { return look.wallpaper(screen); });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred,
                          [&look, screen] { return look.wallpaper(screen); });
    }
}

void LockController::grabInput() {
    if (debugOverlay_ || !isLocked_)
        return;
    LockWindow* target = keyWindow();
    if (!target) {
        // Before the views exist the field has no window yet: the main screen's one.
        for (LockWindow* w : std::as_const(windows_))
            if (w->lockScreen() == QGuiApplication::primaryScreen())
                target = w;
        if (!target && !windows_.isEmpty())
            target = windows_.first();
    }
    if (!target || s_.input.grab(target->windowHandle())) {
        if (grabRetry_)
            grabRetry_->stop();
        return;
    }
    if (!grabRefusalLogged_) {
        grabRefusalLogged_ = true;
        Diag::log(QStringLiteral("입력 잡기 실패: 다른 프로그램이 키보드나 포인터를 잡고 있음"));
    }
    // Another client holds a grab for a moment (a menu, a key chord): try again soon,
    // then on every tick.
    if (!grabRetry_) {
        grabRetry_ = new QTimer(this);
        grabRetry_->setInterval(kGrabRetryMs);
        connect(grabRetry_, &QTimer::timeout, this, [this] {
            if (++grabTries_ >= kGrabRetryTries)
                grabRetry_->stop();
            grabInput();
        });
    }
    if (!grabRetry_->isActive() && grabTries_ < kGrabRetryTries)
        grabRetry_->start();
}

void LockController::tick() {
    if (!s_.input.held())
        grabInput();
    refocus();
    updateClock();
}

void LockController::refocus() {
    if (bioBusy_)
        return;
    if (!s_.app.isActive())
        s_.app.activateIgnoringOtherApps();
    for (LockWindow* w : std::as_const(windows_))
        w->orderFrontRegardless();
    // The window that holds the field, so that the field keeps the focus.
    LockWindow* window = keyWindow();
    if (window && !window->isKeyWindow()) {
        window->makeKeyAndOrderFront();
        field_->setFocus(Qt::OtherFocusReason);
    }
}

void LockController::updateClock() {
    if (!formatter_)
        formatter_.emplace();
    const QDateTime now = s_.clock.now();
    dateLabel_->setText(formatter_->date(now));
    const auto& timeOverride = s_.look.overrides().timeOverride;
    clock_->setText(timeOverride ? *timeOverride : formatter_->time(now));
}

void LockController::controlTextDidChange() {
    if (QWidget* pill = field_->parentWidget())
        pill->update();
}

void LockController::submit() {
    if (checking_)
        return;
    const QString text = field_->text();
    if (text.isEmpty()) {
        tryTouchID();
        return;
    }
    const QDateTime now = s_.clock.now();
    if (now < blockedUntil_) {
        const qint64 remaining = now.msecsTo(blockedUntil_) / 1000 + 1;
        message_->setText(QStringLiteral("잠시 후 다시 시도하세요 (%1초)").arg(remaining));
        field_->clear();
        return;
    }
    // The check runs off the main thread: the lock keeps answering during a slow one, and
    // the field takes no second Return until it ends.
    checking_ = true;
    field_->setEnabled(false);
    const quint64 serial = ++checkSerial_;
    s_.passwords.verifyAsync(text).then(this, [this, serial](bool ok) {
        if (serial == checkSerial_ && isLocked_)
            passwordChecked(ok);
    });
}

void LockController::passwordChecked(bool ok) {
    checking_ = false;
    field_->setEnabled(true);
    field_->setFocus(Qt::OtherFocusReason);
    if (ok) {
        unlock();
        return;
    }
    ++failures_;
    field_->clear();
    if (failures_ < kBackOffStart) {
        message_->setText(LockPrompt::prompt());
    } else {
        blockedUntil_ = s_.clock.now().addSecs(backOffSeconds(failures_));
        message_->setText(QStringLiteral("잠시 후 다시 시도하십시오."));
    }
    shake();
}

void LockController::shake() {
    if (auto* pill = qobject_cast<PasswordPill*>(field_->parentWidget()))
        pill->shake();
}

void LockController::unlock() {
    cancelTouchID();
    for (QTimer* t : std::as_const(timers_)) {
        t->stop();
        t->deleteLater();
    }
    timers_.clear();
    if (grabRetry_)
        grabRetry_->stop();
    sleep_.releaseAll();
    stopObservingScreens();
    s_.app.setPresentationOptions(0);
    s_.input.release();
    detachParts();
    for (LockWindow* w : std::as_const(windows_)) {
        w->hide();
        w->deleteLater(); // we may be inside one of its key events
    }
    windows_.clear();
    ++checkSerial_; // a check still running answers nobody
    checking_ = false;
    field_->setEnabled(true);
    field_->clear();
    failures_ = 0;
    isLocked_ = false;
    if (previousApp_ && !s_.frontmost.isTerminated(*previousApp_))
        s_.frontmost.activate(*previousApp_);
    previousApp_.reset();
    if (onUnlock)
        onUnlock();
    else
        s_.app.terminate();
}

void LockController::detachParts() {
    for (QWidget* w :
         {static_cast<QWidget*>(field_.data()), static_cast<QWidget*>(clock_.data()),
          static_cast<QWidget*>(dateLabel_.data()), static_cast<QWidget*>(message_.data()),
          static_cast<QWidget*>(touchBtn_.data())}) {
        if (w && w->parentWidget())
            w->setParent(nullptr);
    }
}

} // namespace brelwick
