#include "lock/FingerprintRequest.h"

#include "diag/Diag.h"
#include "lock/LockTexts.h"
#include "lock/UnlockGate.h"
#include "platform/Biometrics.h"
#include "platform/Clock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace brelwick {

FingerprintRequest::FingerprintRequest(Biometrics& biometrics, const Clock& clock, QObject* parent)
    : QObject(parent), biometrics_(biometrics), clock_(clock), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (pending())
            Q_EMIT timedOut();
    });
}

int FingerprintRequest::lockoutSeconds(qint64 lockouts) {
    if (lockouts < 1)
        return 0;
    // Bounded before adding: the step count is the gate's, shifted to start at its first step.
    return UnlockGate::backOffSeconds(std::min<qint64>(lockouts, 1000) + UnlockGate::kBackOffStart -
                                      1);
}

bool FingerprintRequest::lockedOut() const {
    return clock_.monotonic() < blockedUntil_;
}

void FingerprintRequest::start(const QString& reason) {
    const quint64 serial = ++serial_;
    context_ = serial;
    timer_->start(timeout_);
    QPointer<FingerprintRequest> self(this);
    biometrics_.evaluate(reason, [self, serial](bool ok, int code) {
        if (self)
            self->answered(serial, ok, code);
    });
}

void FingerprintRequest::cancel() {
    timer_->stop();
    if (context_)
        biometrics_.invalidate();
    context_.reset();
}

void FingerprintRequest::answered(quint64 serial, bool ok, int code) {
    Diag::log(LockTexts::fingerprintResultLog(ok, ok ? 0 : code));
    // A request abandoned on a screen change answers late, when a newer one may be pending:
    // that one is not its to end.
    if (context_ && *context_ != serial)
        return;
    context_.reset();
    timer_->stop();
    if (!ok && code == Biometrics::lockedOut) {
        ++lockouts_;
        blockedUntil_ = clock_.monotonic() + std::chrono::seconds(lockoutSeconds(lockouts_));
    }
    Q_EMIT finished(ok, code);
}

} // namespace brelwick
