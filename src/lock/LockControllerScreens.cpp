// The lock controller's windows among the others: screens coming and going, windows
// being replaced, and other windows coming on top.
#include "lock/LockController.h"

#include "lock/LockWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace brelwick {
namespace {

constexpr int kRetiredWindowMs = 1000;

} // namespace

void LockController::retire(const QList<LockWindow*>& old) {
    // Keys already on their way to an old window still belong in the field, so the old
    // windows stay, hidden, for a moment and hand on what reaches them.
    for (LockWindow* w : old) {
        w->hide();
        retired_.append(w);
        QTimer::singleShot(kRetiredWindowMs, w, [this, w] {
            retired_.removeAll(w);
            w->deleteLater();
        });
    }
}

bool LockController::eventFilter(QObject* watched, QEvent* event) {
    // A key that reaches a window without the field (focus on another screen's window for
    // a moment, or a window being replaced) belongs in the field. The window holding the
    // field only sees keys the field passed up (Return), which must not come back.
    const auto type = event->type();
    auto* window = qobject_cast<LockWindow*>(watched);
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && isLocked_ && window &&
        !window->isAncestorOf(field_.data())) {
        QCoreApplication::sendEvent(field_.data(), event);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LockController::screensChanged() {
    cancelTouchID();
    coverScreens();
}

void LockController::scheduleScreensChanged() {
    // Attaching one display sends several signals; rebuild once, one turn later.
    if (rebuildQueued_)
        return;
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildQueued_ = false;
            if (isLocked_)
                screensChanged();
        },
        Qt::QueuedConnection);
}

void LockController::watchScreen(QScreen* screen) {
    screenConnections_.append(
        connect(screen, &QScreen::geometryChanged, this, &LockController::scheduleScreensChanged));
}

void LockController::observeScreens() {
    auto* app = qGuiApp;
    screenConnections_.append(connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watchScreen(s);
        scheduleScreensChanged();
    }));
    screenConnections_.append(connect(app, &QGuiApplication::screenRemoved, this,
                                      &LockController::scheduleScreensChanged));
    screenConnections_.append(connect(app, &QGuiApplication::primaryScreenChanged, this,
                                      &LockController::scheduleScreensChanged));
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
}

void LockController::stopObservingScreens() {
    for (const auto& c : std::as_const(screenConnections_))
        disconnect(c);
    screenConnections_.clear();
}

void LockController::onObscured(quint64 windowId) {
    if (!isLocked_ || bioBusy_)
        return;
    for (LockWindow* w : std::as_const(windows_))
        if (w->internalWinId() == windowId && w->keepsOnTop())
            w->raise();
}

} // namespace brelwick
