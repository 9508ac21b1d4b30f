#include "lock/LockScreens.h"

#include "diag/Diag.h"
#include "lock/LockTexts.h"
#include "lock/LockWindow.h"
#include "platform/ApplicationServices.h"
#include "platform/InputGrab.h"
#include "platform/LockCover.h"
#include "platform/ObscuredWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace brelwick {
namespace {

constexpr int kRetiredWindowMs = 1000;

} // namespace

LockScreens::LockScreens(Services services, QObject* parent) : QObject(parent), s_(services) {
    s_.obscured.setHandler([this](const ObscuredWindows::Notice& n) { onNotice(n); });
    if (s_.cover) {
        s_.cover->inputReadyChanged = [this](bool ready) { coverReady(ready); };
        s_.cover->lost = [this] {
            coverUp_ = false;
            setInputReady(false);
            if (!active_ || !covered())
                return;
            Diag::log(LockTexts::coverLostLog);
            beginCover();
        };
    }
}

bool LockScreens::covered() const {
    return s_.cover && s_.cover->kind() != LockCover::Kind::none && !debugOverlay_;
}

void LockScreens::beginCover() {
    if (!active_ || coverUp_)
        return;
    coverUp_ = s_.cover->begin();
    if (coverUp_) {
        if (coverRetry_)
            coverRetry_->stop();
        for (LockWindow* w : std::as_const(windows_))
            s_.cover->host(w, w->lockScreen());
        coverReady(s_.cover->inputReady());
        return;
    }
    if (!coverRefusalLogged_) {
        coverRefusalLogged_ = true;
        Diag::log(LockTexts::coverRefusedLog);
    }
    // Another locker holds the screens; ours covers them as soon as it lets go.
    if (!coverRetry_) {
        coverRetry_ = new QTimer(this);
        coverRetry_->setSingleShot(true);
        connect(coverRetry_, &QTimer::timeout, this, &LockScreens::beginCover);
    }
    coverRetry_->start(kGrabFloorMs);
}

void LockScreens::coverReady(bool ready) {
    if (!active_ || !covered())
        return;
    if (ready && !coverUpLogged_) {
        coverUpLogged_ = true;
        Diag::log(LockTexts::coverUpLog(int(windows_.size())));
    }
    if (ready)
        refocus();
    setInputReady(ready);
}

LockScreens::~LockScreens() {
    s_.obscured.setHandler({});
    if (s_.cover) {
        s_.cover->inputReadyChanged = {};
        s_.cover->lost = {};
        if (active_)
            s_.cover->end();
    }
    if (active_) {
        s_.obscured.watchStacking(false);
        s_.input.release();
    }
    if (caretFlashMs_ && qGuiApp)
        QGuiApplication::styleHints()->setCursorFlashTime(*caretFlashMs_);
    stopObserving();
    qDeleteAll(windows_);
    for (const QPointer<LockWindow>& w : std::as_const(retired_))
        delete w.data();
}

void LockScreens::setFocusTarget(QWidget* target) {
    if (target_)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_)
        target_->installEventFilter(this);
}

void LockScreens::restCaret() {
    // The blink is one setting for the whole application; while locked nothing else shows.
    if (!active_ || caretFlashMs_)
        return;
    QStyleHints* hints = QGuiApplication::styleHints();
    caretFlashMs_ = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);
}

void LockScreens::wakeCaret() {
    if (caretFlashMs_)
        QGuiApplication::styleHints()->setCursorFlashTime(*std::exchange(caretFlashMs_, {}));
    if (!active_)
        return;
    if (!caretRest_) {
        caretRest_ = new QTimer(this);
        caretRest_->setSingleShot(true);
        connect(caretRest_, &QTimer::timeout, this, &LockScreens::restCaret);
    }
    caretRest_->start(caretRestMs_);
}

LockWindow* LockScreens::keyWindow() const {
    for (LockWindow* w : windows_)
        if (target_ && w->isAncestorOf(target_))
            return w;
    return nullptr;
}

bool LockScreens::oursOverlap() const {
    for (qsizetype i = 0; i < windows_.size(); ++i)
        for (qsizetype j = i + 1; j < windows_.size(); ++j) {
            const QRect a = windows_[i]->nativeGeometry(), b = windows_[j]->nativeGeometry();
            // Mirrored screens cover each other whole: the top one hears for both.
            if (a != b && a.intersects(b))
                return true;
        }
    return false;
}

LockWindow* LockScreens::windowWithId(quint64 id) const {
    for (LockWindow* w : windows_)
        if (w->internalWinId() == id)
            return w;
    return nullptr;
}

LockWindow* LockScreens::cover() {
    if (!active_) {
        active_ = true;
        grabRefusalLogged_ = false;
        grabTries_ = 0;
        observeScreens();
        wakeCaret();
    }
    displaced_.clear();
    const QList<LockWindow*> old = std::exchange(windows_, {});
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* mainScreen = QGuiApplication::primaryScreen();
    if (!mainScreen && !screens.isEmpty())
        mainScreen = screens.first();
    const auto raise = debugOverlay_ ? LockWindow::Raise::never : LockWindow::Raise::overAll;

    mainWindow_ = nullptr;
    for (QScreen* screen : screens) {
        auto* window = new LockWindow(screen, raise);
        window->installEventFilter(this);
        windows_.append(window);
        if (screen == mainScreen && !mainWindow_)
            mainWindow_ = window;
    }
    if (covered()) {
        if (!coverUp_)
            beginCover();
        else
            for (LockWindow* window : std::as_const(windows_))
                s_.cover->host(window, window->lockScreen());
        retire(old);
        return mainWindow_;
    }
    // The main screen's window last: it carries the field and stays on top of ours.
    for (LockWindow* window : std::as_const(windows_))
        if (window != mainWindow_)
            window->showOnTop();
    if (mainWindow_)
        mainWindow_->showOnTop();
    grabInput();
    for (LockWindow* window : std::as_const(windows_))
        s_.obscured.watch(window->winId());
    // A window of ours that another of ours covers in part hears nothing of a foreign one
    // over the rest of it; only then is every other window's move worth hearing of, as it
    // costs a wakeup for each move of any window on the desktop.
    s_.obscured.watchStacking(!debugOverlay_ && oursOverlap());
    retire(old);
    return mainWindow_;
}

void LockScreens::clear() {
    active_ = false;
    inputReady_ = false;
    if (grabRetry_)
        grabRetry_->stop();
    if (refocusLater_)
        refocusLater_->stop();
    if (caretRest_)
        caretRest_->stop();
    wakeCaret();
    displaced_.clear();
    regrab_ = false;
    s_.obscured.watchStacking(false);
    stopObserving();
    s_.input.release();
    if (coverRetry_)
        coverRetry_->stop();
    if (s_.cover && coverUp_) {
        for (LockWindow* w : std::as_const(windows_))
            s_.cover->unhost(w);
        s_.cover->end();
    }
    coverUp_ = false;
    coverUpLogged_ = false;
    coverRefusalLogged_ = false;
    for (LockWindow* w : std::as_const(windows_)) {
        w->hide();
        w->deleteLater(); // we may be inside one of its key events
    }
    windows_.clear();
    mainWindow_ = nullptr;
}

void LockScreens::retire(const QList<LockWindow*>& old) {
    // Keys already on their way to an old window still belong in the field, so the old
    // windows stay, hidden, for a moment and hand on what reaches them.
    for (LockWindow* w : old) {
        if (s_.cover && coverUp_)
            s_.cover->unhost(w);
        w->hide();
        retired_.append(w);
        QTimer::singleShot(kRetiredWindowMs, w, [this, w] {
            retired_.removeAll(w);
            w->deleteLater();
        });
    }
}

bool LockScreens::eventFilter(QObject* watched, QEvent* event) {
    // A key that reaches a window without the field (focus on another screen's window for
    // a moment, or a window being replaced) belongs in the field. The window holding the
    // field only sees keys the field passed up (Return), which must not come back.
    const auto type = event->type();
    if (type == QEvent::KeyPress && active_)
        wakeCaret();
    auto* window = qobject_cast<LockWindow*>(watched);
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && active_ && window && target_ &&
        !window->isAncestorOf(target_)) {
        QCoreApplication::sendEvent(target_, event);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LockScreens::setInputReady(bool ready) {
    if (inputReady_ == ready)
        return;
    inputReady_ = ready;
    Q_EMIT inputReadyChanged(ready);
}

void LockScreens::grabInput() {
    if (!active_)
        return;
    if (debugOverlay_) {
        setInputReady(true);
        return;
    }
    if (covered())
        return; // the compositor keeps the input for the cover
    LockWindow* target = keyWindow();
    if (!target)
        target = mainWindow_ ? mainWindow_ : windows_.value(0);
    const bool held = target && s_.input.grab(target->windowHandle());
    // The keyboard alone makes the lock ready; a pointer held elsewhere is taken later.
    setInputReady(target && s_.input.keyboardHeld());
    if (!target || held) {
        grabTries_ = 0;
        if (grabRetry_)
            grabRetry_->stop();
        return;
    }
    if (!grabRefusalLogged_) {
        grabRefusalLogged_ = true;
        Diag::log(LockTexts::grabRefusedLog);
    }
    // Another client holds a grab for a moment (a menu, a key chord): try again soon, then
    // now and then for as long as it keeps it.
    if (!grabRetry_) {
        grabRetry_ = new QTimer(this);
        connect(grabRetry_, &QTimer::timeout, this, [this] {
            if (++grabTries_ >= kGrabRetryTries)
                grabRetry_->setInterval(kGrabFloorMs);
            grabInput();
        });
    }
    if (!grabRetry_->isActive()) {
        grabRetry_->setInterval(grabTries_ < kGrabRetryTries ? kGrabRetryMs : kGrabFloorMs);
        grabRetry_->start();
    }
}

QList<quint64> LockScreens::stackOrder() const {
    QList<quint64> order;
    const LockWindow* top = keyWindow() ? keyWindow() : mainWindow_;
    for (const LockWindow* w : windows_)
        if (w != top && w->internalWinId())
            order << w->internalWinId();
    if (top && top->internalWinId())
        order << top->internalWinId();
    return order;
}

void LockScreens::onNotice(const ObscuredWindows::Notice& notice) {
    if (!active_ || debugOverlay_)
        return;
    using Kind = ObscuredWindows::Notice::Kind;
    if (notice.kind == Kind::stacking) {
        onObscured();
        return;
    }
    LockWindow* window = windowWithId(notice.window);
    // A window already replaced or being given back; or one whose screen went away, which
    // Qt moves and the rebuild replaces.
    if (!window || !QGuiApplication::screens().contains(window->lockScreen()))
        return;
    switch (notice.kind) {
    case Kind::covered:
        onObscured();
        return;
    case Kind::unmapped:
        break;
    case Kind::configured: {
        // Our own restacking says where the window is, too.
        const QRect wanted = window->nativeGeometry();
        if (wanted.isEmpty() || notice.geometry == wanted)
            return;
        break;
    }
    case Kind::ungrabbed:
        regrab_ = true;
        scheduleRepair();
        return;
    case Kind::stacking:
        return;
    }
    if (!displaced_.contains(notice.window))
        displaced_ << notice.window;
    scheduleRepair();
}

void LockScreens::scheduleRepair() {
    // However many notices one turn brings, one repair answers them.
    if (repairQueued_)
        return;
    repairQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            repairQueued_ = false;
            repair();
        },
        Qt::QueuedConnection);
}

void LockScreens::repair() {
    if (!active_ || debugOverlay_)
        return;
    for (const quint64 id : std::exchange(displaced_, {})) {
        LockWindow* w = windowWithId(id);
        if (!w || !w->isVisible() || rebuildQueued_ ||
            !QGuiApplication::screens().contains(w->lockScreen()))
            continue;
        s_.obscured.restore(id, w->nativeGeometry());
        regrab_ = true; // the server ends a grab whose window is unmapped
    }
    if (std::exchange(regrab_, false))
        grabInput();
}

void LockScreens::onObscured() {
    // Our own restacking hides our windows from each other (mirrored screens) and an
    // attacker may raise a thousand times a second: one look per turn, a few per second.
    if (!active_ || debugOverlay_ || restackQueued_)
        return;
    restackQueued_ = true;
    const qint64 wait =
        sinceRestack_.isValid() ? std::max<qint64>(0, kRestackGapMs - sinceRestack_.elapsed()) : 0;
    QTimer::singleShot(int(wait), this, [this] {
        restackQueued_ = false;
        restackIfCovered();
    });
}

void LockScreens::restackIfCovered() {
    if (!active_ || debugOverlay_)
        return;
    const QList<quint64> order = stackOrder();
    if (!s_.obscured.coveredByOthers(order))
        return;
    s_.obscured.raise(order);
    sinceRestack_.restart();
}

void LockScreens::refocus() {
    if (!active_)
        return;
    LockWindow* window = keyWindow();
    if (covered()) {
        // Qt never shows the hosted windows: they are active because we say so.
        if (window && QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
        if (target_ && !target_->hasFocus())
            target_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!s_.app.isActive())
        s_.app.raiseAndFocus();
    if (window && !window->isKeyWindow()) {
        window->showAndFocus();
        if (target_)
            target_->setFocus(Qt::OtherFocusReason);
    }
}

void LockScreens::scheduleRefocus() {
    // Not at once: another client taking the focus back each time would make a fight.
    if (!active_)
        return;
    if (!refocusLater_) {
        refocusLater_ = new QTimer(this);
        refocusLater_->setSingleShot(true);
        refocusLater_->setInterval(kRefocusGapMs);
        connect(refocusLater_, &QTimer::timeout, this, &LockScreens::refocus);
    }
    if (!refocusLater_->isActive())
        refocusLater_->start();
}

void LockScreens::scheduleScreensChanged() {
    // Attaching one display sends several signals; rebuild once, one turn later.
    if (rebuildQueued_)
        return;
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildQueued_ = false;
            if (active_)
                Q_EMIT screensChanged();
        },
        Qt::QueuedConnection);
}

void LockScreens::watchScreen(QScreen* screen) {
    screenConnections_.append(
        connect(screen, &QScreen::geometryChanged, this, &LockScreens::scheduleScreensChanged));
}

void LockScreens::observeScreens() {
    auto* app = qGuiApp;
    screenConnections_.append(connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watchScreen(s);
        scheduleScreensChanged();
    }));
    screenConnections_.append(
        connect(app, &QGuiApplication::screenRemoved, this, &LockScreens::scheduleScreensChanged));
    screenConnections_.append(connect(app, &QGuiApplication::primaryScreenChanged, this,
                                      &LockScreens::scheduleScreensChanged));
    screenConnections_.append(
        connect(app, &QGuiApplication::focusWindowChanged, this, &LockScreens::scheduleRefocus));
    screenConnections_.append(connect(app, &QGuiApplication::applicationStateChanged, this,
                                      &LockScreens::scheduleRefocus));
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
}

void LockScreens::stopObserving() {
    for (const auto& c : std::as_const(screenConnections_))
        disconnect(c);
    screenConnections_.clear();
}

} // namespace brelwick
