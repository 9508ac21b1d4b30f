#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <chrono>
#include <optional>

class QTimer;

namespace brelwick {

class Biometrics;

/// One fingerprint request at a time against the reader: its serial, its end (a reader
/// that never answers is given up), and the reader's lockout, after which no request is
/// made for a while. Logs each answer; shows nothing.
class FingerprintRequest final : public QObject {
    Q_OBJECT
public:
    /// A request still unanswered after this is given up (pam_fprintd waits as long).
    static constexpr std::chrono::milliseconds kTimeout{30000};

    FingerprintRequest(Biometrics& biometrics, const Clock& clock, QObject* parent = nullptr);

    /// How long the fingerprint stays refused after the n-th lockout of the reader: the
    /// password's back-off steps, from the first lockout on.
    static int lockoutSeconds(qint64 lockouts);

    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    /// A request is pending; true exactly while context() holds one.
    bool pending() const { return context_.has_value(); }
    std::optional<quint64> context() const { return context_; }
    /// Requests are refused before this moment (after a lockout).
    Clock::Moment blockedUntil() const { return blockedUntil_; }
    bool lockedOut() const;

    /// Starts a request; the caller has checked that none is pending.
    void start(const QString& reason);
    /// Abandons the pending request; its late failure answer still comes, as finished.
    void cancel();

Q_SIGNALS:
    /// The answer of the pending request, or of one cancelled meanwhile; never of one that a
    /// newer request replaced. A lockout is already counted.
    void finished(bool ok, int code);
    /// The pending request ran out of time; the caller decides how to give it up.
    void timedOut();

private:
    void answered(quint64 serial, bool ok, int code);

    Biometrics& biometrics_;
    const Clock& clock_;
    std::optional<quint64> context_;
    quint64 serial_ = 0;
    QTimer* timer_;
    std::chrono::milliseconds timeout_ = kTimeout;
    qint64 lockouts_ = 0;
    Clock::Moment blockedUntil_ = Clock::Moment::min();
};

} // namespace brelwick
