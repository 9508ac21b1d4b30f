// The fingerprint side of the lock controller.
#include "lock/LockController.h"

#include "diag/Diag.h"
#include "lock/LockWindow.h"
#include "platform/ApplicationServices.h"
#include "platform/Biometrics.h"
#include "prefs/Prefs.h"

#include <QLabel>
#include <QPointer>

namespace brelwick {

void LockController::tryTouchID() {
    if (!isLocked_ || bioBusy_ || !s_.prefs.touchID() || !s_.biometrics.available())
        return;
    bioCtx_ = ++bioSerial_;
    bioBusy_ = true;
    s_.app.activateIgnoringOtherApps();
    for (LockWindow* w : std::as_const(windows_))
        w->setLevel(LockWindow::kTouchIDLevel);
    Diag::log(QStringLiteral("Touch ID 요청 (active=%1)")
                  .arg(s_.app.isActive() ? QStringLiteral("true") : QStringLiteral("false")));
    QPointer<LockController> self(this);
    s_.biometrics.evaluate(QStringLiteral("잠긴 척을 풀어요"), [self](bool ok, int code) {
        if (self)
            self->touchIDFinished(ok, code);
    });
}

void LockController::touchIDFinished(bool ok, int code) {
    if (ok)
        code = 0;
    Diag::log(QStringLiteral("Touch ID 결과 ok=%1 code=%2")
                  .arg(ok ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(code));
    bioBusy_ = false;
    bioCtx_.reset();
    for (LockWindow* w : std::as_const(windows_))
        w->setLevel(LockWindow::kShieldingLevel);
    if (!isLocked_)
        return;
    if (ok) {
        unlock();
        return;
    }
    if (code == -1)
        shake();
    else if (code == -8)
        message_->setText(QStringLiteral("Touch ID가 잠시 잠겼어요. 암호를 입력하세요."));
    refocus();
}

void LockController::cancelTouchID() {
    if (bioCtx_)
        s_.biometrics.invalidate();
    bioCtx_.reset();
    bioBusy_ = false;
}

} // namespace brelwick
