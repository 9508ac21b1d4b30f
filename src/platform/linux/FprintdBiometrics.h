#pragma once

#include "platform/Biometrics.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

class QDBusMessage;
class QDBusObjectPath;

namespace brelwick {

/// Fingerprint check through fprintd on the system bus.
///
/// One request walks the reader through GetDefaultDevice, Claim(""), VerifyStart("any") and
/// waits for a VerifyStatus with done set; afterwards (or when abandoned) VerifyStop and
/// Release give the reader back, so that other programs (the real screen locker, sudo) can
/// use it again. The failure codes are those of `Code`; only -1 and -8 change what the user
/// sees. -2 (the user's cancellation) never comes from here: there is no prompt to cancel.
/// Status signals count only when they come from fprintd's bus name and from the reader
/// this request claimed.
class FprintdBiometrics final : public QObject, public Biometrics, protected QDBusContext {
    Q_OBJECT
public:
    enum Code : int {
        /// `verify-no-match`: the finger was not recognised.
        NoMatch = Biometrics::notRecognised,
        /// The reader is claimed by another program (`AlreadyInUse`).
        ClaimedElsewhere = -4,
        /// No reader; the reader was unplugged or reported `verify-disconnected`; fprintd left.
        NotAvailable = -6,
        /// No finger enrolled (`NoEnrolledPrints`).
        NotEnrolled = -7,
        /// The `kTriesBeforeLockout`th no-match in a row. fprintd has no lockout of its own
        /// (each verification ends with one result), so the misreads are counted here and the
        /// password asked for after too many, as pam_fprintd falls back to it after its tries;
        /// the count then starts again.
        LockedOut = Biometrics::lockedOut,
        /// `invalidate()` abandoned the request.
        Cancelled = -9,
        /// Anything else: `verify-unknown-error` (also how fprintd 1.94 ends a scan when the
        /// reader is unplugged), unknown statuses, D-Bus errors, time-outs.
        Unknown = -1000,
        /// Refused at once: another request is still pending.
        Busy = -1001,
    };
    static constexpr int kTriesBeforeLockout = 5;

    explicit FprintdBiometrics(QDBusConnection systemBus, QObject* parent = nullptr);
    ~FprintdBiometrics() override;

    using Biometrics::available;
    bool available(QDeadlineTimer deadline) const override;
    void evaluate(const QString& reason, Reply reply) override;
    void invalidate() override;

private Q_SLOTS:
    void onVerifyStatus(const QString& result, bool done);
    void onInterfacesRemoved(const QDBusObjectPath& path, const QStringList& interfaces);

private:
    using Then = std::function<void(FprintdBiometrics* self, const QDBusMessage& answer)>;

    void advance();
    void call(const QDBusMessage& msg, Then then);
    void finish(bool ok, int code);
    void post(Reply reply, bool ok, int code);
    void vanished();
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

    QDBusConnection bus_;
    Reply reply_;
    // The reader session that serves (or served) a request; bumped when fprintd or the
    // reader disappears, so late answers of the old session are told apart.
    quint64 session_ = 0;
    bool serving_ = false;
    bool inflight_ = false;
    QString device_;
    bool claimed_ = false;
    bool verifying_ = false;
    int noMatches_ = 0;
};

} // namespace brelwick
