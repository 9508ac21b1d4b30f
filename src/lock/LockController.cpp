#include "lock/LockController.h"

#include "diag/Diag.h"
#include "lock/ClearSecureField.h"
#include "lock/LockLook.h"
#include "lock/LockPrompt.h"
#include "lock/LockTexts.h"
#include "lock/LockView.h"
#include "lock/LockWindow.h"
#include "lock/WallpaperView.h"
#include "password/PasswordStore.h"
#include "platform/ApplicationServices.h"
#include "platform/Biometrics.h"
#include "platform/Clock.h"
#include "platform/WindowFill.h"
#include "prefs/Prefs.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace brelwick {
namespace {

// Timers take whole milliseconds in an int; a test timeout is never negative or endless.
int timeoutMs(double seconds) {
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

// What a screen shows until its picture is decoded: the lock view's own dark background.
const QImage& darkTile() {
    static const QImage tile = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(WallpaperView::kBlank);
        return image;
    }();
    return tile;
}

// Just past the turn of the minute, so the clock never shows the old one for long; and
// now and then before, as the wall clock may jump (resume, a new time zone) where a
// timer does not.
int msUntilNextMinute(const QDateTime& now) {
    const QTime t = now.time();
    return std::min(60000 - (t.second() * 1000 + t.msec()) + 20, 15000);
}

} // namespace

LockController::LockController(LockServices services, std::optional<double> devTimeout,
                               QObject* parent)
    : QObject(parent), s_(services),
      screens_({services.app, services.input, services.obscured, services.cover}),
      gate_(services.clock), touch_(services.biometrics, services.clock), sleep_(services.power),
      devTimeout_(devTimeout) {
    connect(&screens_, &LockScreens::screensChanged, this, &LockController::screensChanged);
    connect(&screens_, &LockScreens::inputReadyChanged, this, &LockController::inputReadyChanged);
    connect(&touch_, &FingerprintRequest::finished, this, &LockController::fingerprintFinished);
    connect(&pictures_, &WallpaperMaker::made, this, &LockController::showWallpapers);
    // A reader that never answers: given up as a cancel, whose late answer changes nothing.
    connect(&touch_, &FingerprintRequest::timedOut, this, &LockController::cancelFingerprint);
}

LockController::~LockController() {
    if (isLocked_) {
        // Ending with the lock up (the process is going away): give everything back.
        for (QTimer* t : std::as_const(timers_))
            delete t;
        timers_.clear();
        sleep_.releaseAll();
    }
    screens_.clear();
}

void LockController::lock() {
    if (isLocked_)
        return;
    isLocked_ = true;

    formatter_.reset(); // made again, after the grab, for the locale as it is now
    coverScreens();
    // Asked once the input is held: the window manager may be slow to answer.
    const auto front = s_.frontmost.frontmost();
    if (front && front->pid != QCoreApplication::applicationPid())
        previousApp_ = front;
    else
        previousApp_.reset();
    s_.app.raiseAndFocus();

    // The windows answer the window server's own reports; the tick only turns the clock.
    auto* tick = new QTimer(this);
    tick->setSingleShot(true);
    tick->setTimerType(Qt::PreciseTimer);
    connect(tick, &QTimer::timeout, this, [this, tick] {
        this->tick();
        tick->start(msUntilNextMinute(s_.clock.now()));
    });
    tick->start(msUntilNextMinute(s_.clock.now()));
    timers_.append(tick);

    if (devTimeout_) {
        auto* timeout = new QTimer(this);
        timeout->setSingleShot(true);
        timeout->setInterval(timeoutMs(*devTimeout_));
        connect(timeout, &QTimer::timeout, this, &LockController::unlock);
        timeout->start();
        timers_.append(timeout);
    }
    updateClock();
}

void LockController::coverScreens() {
    // The text already typed stays; the old windows go only once the new ones hold the
    // grab, so input is never free during a rebuild.
    const QString typed = view_ ? view_->field()->text() : QString();
    // The old view lives on hidden for a moment (keys on their way); the text need not.
    if (view_)
        view_->field()->clear();
    // The pictures are decoded from the start, off the main thread, while the screens are
    // covered: each distinct picture once, for every screen showing it, from values read
    // here, for the windows cover() makes (one per screen, in this order). A picture shown
    // at one size goes up to the window server band by band as it is decoded, and the
    // server shows it on every screen, the main one too, before the view here paints it
    // again under its widgets. Otherwise the main screen's picture comes first and is
    // painted here; the others go up from the decoding thread meanwhile.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<LockLook::WallpaperSource> sources;
    for (QScreen* screen : screens)
        sources << s_.look.wallpaperSource(screen);
    const qsizetype painted =
        std::max<qsizetype>(0, screens.indexOf(QGuiApplication::primaryScreen()));
    pictures_.make(
        ++coverSerial_, std::move(sources), painted,
        [&fill = s_.fill](const QImage& picture) { return fill.upload(picture); },
        [&fill = s_.fill](QSize size) { return fill.uploadInBands(size); });
    LockWindow* mainWindow = screens_.cover();
    // Every screen is dark until its picture is made. The main screen's view is first
    // painted over its picture too (or once the raise budget is spent, should the picture
    // take longer): Qt's first paint of a whole screen then no longer competes with the
    // decode.
    const QList<LockWindow*> windows = screens_.windows();
    for (LockWindow* window : windows)
        if (window != mainWindow)
            window->showPicture(darkTile(), s_.fill);
    if (mainWindow && mainWindow->holdPaint(darkTile(), s_.fill))
        QTimer::singleShot(kRaiseBudgetMs, mainWindow, &LockWindow::paintAgain);

    // Every wait from here on shares one budget, started once the input is held.
    raiseBudget_ = QDeadlineTimer(kRaiseBudgetMs);
    // Keeping the machine awake comes first; what is left of the budget goes to the look.
    sleep_.holdAll(raiseBudget_);
    if (mainWindow) {
        LockView* view = buildLockView(mainWindow->lockScreen(), QImage(), raiseBudget_);
        view->field()->setText(typed);
        view->setInputReady(screens_.inputReady());
        mainWindow->setContent(view);
    }
    updateClock();

    s_.app.raiseAndFocus();
    if (mainWindow && view_) {
        mainWindow->showAndFocus();
        view_->field()->setFocus(Qt::OtherFocusReason);
    }
    // The field's window holds the grab from now on.
    screens_.grabInput();
}

void LockController::inputReadyChanged(bool ready) {
    if (!view_)
        return;
    view_->setInputReady(ready);
    if (!ready)
        return;
    // The field appears with the focus, its window the key one.
    if (LockWindow* window = screens_.keyWindow())
        window->showAndFocus();
    view_->field()->setFocus(Qt::OtherFocusReason);
}

void LockController::showWallpapers(quint64 serial, const QList<qsizetype>& screens,
                                    const QList<QImage>& pictures,
                                    const QList<WallpaperMaker::Uploaded>& uploaded) {
    // Pictures of windows already replaced, or of a lock already lifted, show nowhere.
    if (serial != coverSerial_ || !isLocked_)
        return;
    const QList<LockWindow*>& windows = screens_.windows();
    LockWindow* viewWindow = nullptr;
    for (qsizetype k = 0; k < screens.size() && k < pictures.size(); ++k) {
        if (screens[k] >= windows.size())
            continue;
        LockWindow* window = windows[screens[k]];
        if (!window->lockScreen())
            continue; // its monitor is gone: the windows are about to be made again
        if (view_ && window->content() == view_) {
            // The server shows it at once, around the widgets when they show already (they
            // stay until the view paints them over the picture).
            if (const WindowFill::Uploaded* up = uploaded.value(k).get()) {
                const qreal ratio = window->devicePixelRatio();
                QRegion widgets;
                if (window->updatesEnabled())
                    for (const QRect& r : view_->childrenRegion())
                        widgets += QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio)
                                       .toAlignedRect();
                s_.fill.fillAround(window->winId(), *up, widgets);
            }
            view_->setImage(pictures[k]);
            viewWindow = window;
        } else
            window->showPicture(pictures[k], s_.fill, uploaded.value(k).get());
    }
    // Only once every screen has its picture: the view's paint takes a while.
    if (viewWindow)
        viewWindow->paintAgain();
}

LockView* LockController::buildLockView(QScreen* screen, const QImage& wallpaper,
                                        QDeadlineTimer budget) {
    // The one place the main screen's view is made.
    const bool fingerprintUsable = s_.prefs.fingerprintUnlock() && s_.biometrics.available(budget);
    const LockViewLook look{s_.prefs.desktopLook(), fingerprintUsable, s_.look.avatar(budget),
                            s_.look.userName(), screen->devicePixelRatio()};
    auto* view = new LockView(wallpaper, screen->geometry().height(), look);
    // A check still running keeps the field closed in the new view too.
    view->field()->setEnabled(!checking_);
    connect(view, &LockView::submitted, this, &LockController::submit);
    connect(view, &LockView::fingerprintRequested, this, &LockController::tryFingerprint);
    view_ = view;
    screens_.setFocusTarget(view->field());
    return view;
}

LockView* LockController::lockView(QScreen* screen) {
    if (!screen || isLocked_)
        return nullptr;
    LockView* view =
        buildLockView(screen, s_.look.wallpaper(screen), QDeadlineTimer(kRaiseBudgetMs));
    updateClock();
    return view;
}

void LockController::tick() {
    refocus();
    updateClock();
}

void LockController::refocus() {
    // Our fingerprint panel is part of the lock view: a pending request pauses nothing.
    screens_.refocus();
}

void LockController::updateClock() {
    if (!view_)
        return;
    if (!formatter_)
        formatter_.emplace();
    const QDateTime now = s_.clock.now();
    const auto& timeOverride = s_.look.overrides().timeOverride;
    view_->setTime(formatter_->date(now), timeOverride ? *timeOverride : formatter_->time(now));
}

void LockController::submit() {
    if (checking_ || !view_)
        return;
    ClearSecureField* field = view_->field();
    const QString text = field->text();
    if (text.isEmpty()) {
        tryFingerprint();
        return;
    }
    if (const auto remaining = gate_.secondsLeft()) {
        view_->setMessage(LockTexts::tryAgainInSeconds(*remaining));
        field->clear();
        return;
    }
    // The check runs off the main thread: the lock keeps answering during a slow one, and
    // the field takes no second Return until it ends.
    checking_ = true;
    field->setEnabled(false);
    const quint64 serial = ++checkSerial_;
    s_.passwords.verifyAsync(text).then(this, [this, serial](bool ok) {
        if (serial == checkSerial_ && isLocked_)
            passwordChecked(ok);
    });
}

void LockController::passwordChecked(bool ok) {
    checking_ = false;
    if (view_) {
        view_->field()->setEnabled(true);
        view_->field()->setFocus(Qt::OtherFocusReason);
    }
    if (ok) {
        unlock();
        return;
    }
    const bool closed = gate_.fail();
    if (!view_)
        return;
    view_->field()->clear();
    view_->setMessage(closed ? LockTexts::tryAgainLater : LockPrompt::prompt());
    shake();
}

void LockController::shake() {
    if (view_)
        view_->shake();
}

void LockController::unlock() {
    cancelFingerprint();
    for (QTimer* t : std::as_const(timers_)) {
        t->stop();
        t->deleteLater();
    }
    timers_.clear();
    sleep_.releaseAll();
    // The typed text goes now, not whenever the view is deleted.
    if (view_)
        view_->field()->clear();
    view_ = nullptr;
    screens_.clear();
    ++checkSerial_; // a check still running answers nobody
    ++coverSerial_; // nor does a picture still being decoded
    pictures_.dropWaiting();
    checking_ = false;
    gate_.resetFailures();
    isLocked_ = false;
    if (previousApp_ && !s_.frontmost.isTerminated(*previousApp_))
        s_.frontmost.activate(*previousApp_);
    previousApp_.reset();
    if (onUnlock)
        onUnlock();
    else
        s_.app.terminate();
}

void LockController::screensChanged() {
    cancelFingerprint();
    coverScreens();
}

void LockController::tryFingerprint() {
    if (!isLocked_ || touch_.pending() || !s_.prefs.fingerprintUnlock() || !view_)
        return;
    // After a lockout the reader is not offered again for a while: the password is.
    if (touch_.lockedOut()) {
        view_->setMessage(LockTexts::fingerprintLockedOut);
        return;
    }
    if (!s_.biometrics.available(QDeadlineTimer(kRaiseBudgetMs)))
        return;
    s_.app.raiseAndFocus();
    Diag::log(LockTexts::fingerprintRequestLog(s_.app.isActive()));
    view_->showFingerprintPanel(LockTexts::fingerprintReason);
    touch_.start(LockTexts::fingerprintReason);
}

void LockController::fingerprintFinished(bool ok, int code) {
    if (view_)
        view_->hideFingerprintPanel();
    if (!isLocked_)
        return;
    if (ok) {
        unlock();
        return;
    }
    if (code == Biometrics::notRecognised)
        shake();
    else if (code == Biometrics::lockedOut && view_)
        view_->setMessage(LockTexts::fingerprintLockedOut);
    refocus();
}

void LockController::cancelFingerprint() {
    touch_.cancel();
    if (view_)
        view_->hideFingerprintPanel();
}

} // namespace brelwick
