// The fingerprint side of the lock controller.
#include "lock/LockController.h"

#include "diag/Diag.h"
#include "lock/FingerprintPanel.h"
#include "lock/LockWindow.h"
#include "platform/ApplicationServices.h"
#include "platform/Biometrics.h"
#include "prefs/Prefs.h"

#include <QLabel>
#include <QPointer>

namespace brelwick {
namespace {

const QString kReason = QStringLiteral("잠긴 척을 풀어요");

void logResult(bool ok, int code) {
    Diag::log(QStringLiteral("Touch ID 결과 ok=%1 code=%2")
                  .arg(ok ? QStringLiteral("true") : QStringLiteral("false"))
                  .arg(ok ? 0 : code));
}

} // namespace

void LockController::tryTouchID() {
    if (!isLocked_ || bioBusy_ || !s_.prefs.touchID() || !s_.biometrics.available())
        return;
    const quint64 request = ++bioSerial_;
    bioCtx_ = request;
    bioBusy_ = true;
    s_.app.activateIgnoringOtherApps();
    for (LockWindow* w : std::as_const(windows_))
        w->setLevel(LockWindow::kTouchIDLevel);
    Diag::log(QStringLiteral("Touch ID 요청 (active=%1)")
                  .arg(s_.app.isActive() ? QStringLiteral("true") : QStringLiteral("false")));
    setBioPanelShown(true);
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
    setBioPanelShown(false);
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
