// The fingerprint side of the lock controller.
#include "lock/LockController.h"

#include "diag/Diag.h"
#include "lock/FingerprintPanel.h"
#include "lock/LockWindow.h"
#include "platform/ApplicationServices.h"
#include "platform/Biometrics.h"
#include "platform/Clock.h"
#include "prefs/Prefs.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace brelwick {
namespace {

const QString kReason = QStringLiteral("잠긴 척을 풀어요");
const QString kLockedOut = QStringLiteral("Touch ID가 잠시 잠겼어요. 암호를 입력하세요.");

void logResult(bool ok, int code) {
    Diag::log(QStringLiteral("Touch ID 결과 ok=%1 code=%2")
                  .arg(ok ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(ok ? 0 : code));
}

} // namespace

void LockController::tryTouchID() {
    if (!isLocked_ || bioBusy_ || !s_.prefs.touchID())
        return;
    // After a lockout the reader is not offered again for a while: the password is.
    if (s_.clock.now() < touchBlockedUntil_) {
        message_->setText(kLockedOut);
        return;
    }
    if (!s_.biometrics.available(QDeadlineTimer(kRaiseBudgetMs)))
        return;
    const quint64 request = ++bioSerial_;
    bioCtx_ = request;
    bioBusy_ = true;
    s_.app.activateIgnoringOtherApps();
    Diag::log(QStringLiteral("Touch ID 요청 (active=%1)")
                  .arg(s_.app.isActive() ? QStringLiteral("true") : QStringLiteral("false")));
    setBioPanelShown(true);
    if (!bioTimeout_) {
        bioTimeout_ = new QTimer(this);
        bioTimeout_->setSingleShot(true);
        connect(bioTimeout_, &QTimer::timeout, this, &LockController::touchIDTimedOut);
    }
    bioTimeout_->start(touchIDTimeout_);
    QPointer<LockController> self(this);
    s_.biometrics.evaluate(kReason, [self, request](bool ok, int code) {
        if (!self)
            return;
        // A request abandoned on a screen change answers late, when a newer one may be
        // pending: that one is not its to end.
        if (self->bioCtx_ && *self->bioCtx_ != request) {
            logResult(ok, code);
            return;
        }
        self->touchIDFinished(ok, code);
    });
}

void LockController::touchIDFinished(bool ok, int code) {
    logResult(ok, code);
    bioBusy_ = false;
    bioCtx_.reset();
    if (bioTimeout_)
        bioTimeout_->stop();
    setBioPanelShown(false);
    if (!isLocked_)
        return;
    if (ok) {
        unlock();
        return;
    }
    if (code == Biometrics::notRecognised) {
        shake();
    } else if (code == Biometrics::lockedOut) {
        ++touchLockouts_;
        touchBlockedUntil_ = s_.clock.now().addSecs(touchIDLockoutSeconds(touchLockouts_));
        message_->setText(kLockedOut);
    }
    refocus();
}

void LockController::touchIDTimedOut() {
    // The reader never answered: give the request up; its (late) failure reply changes
    // nothing visible.
    if (bioBusy_)
        cancelTouchID();
}

void LockController::cancelTouchID() {
    if (bioTimeout_)
        bioTimeout_->stop();
    if (bioCtx_)
        s_.biometrics.invalidate();
    bioCtx_.reset();
    bioBusy_ = false;
    setBioPanelShown(false);
}

void LockController::setBioPanelShown(bool shown) {
    delete bioPanel_.data();
    LockWindow* window = shown ? keyWindow() : nullptr;
    if (!window || !window->content())
        return;
    // The pill's group: the panel leaves it, and the field in it, usable.
    QWidget* view = window->content();
    auto* group = view->findChild<QWidget*>(QStringLiteral("bottomGroup"));
    bioPanel_ = new FingerprintPanel(kReason, view, group ? group : field_.data());
}

} // namespace brelwick
