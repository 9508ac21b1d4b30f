#include "platform/linux/FprintdBiometrics.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>

namespace brelwick {
namespace {

const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kRootPath = QStringLiteral("/net/reactivated/Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerIface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceIface = QStringLiteral("net.reactivated.Fprint.Device");

// Opening a reader can take a few seconds (firmware, USB power-up); a call still
// unanswered after this is a hung daemon.
constexpr int kCallTimeoutMs = 10000;

QDBusMessage deviceCall(const QString& path, const QString& method, const QVariantList& args = {}) {
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, path, kDeviceIface, method);
    msg.setArguments(args);
    // Only the first call of a request may start fprintd; the others talk to the instance
    // that handed out the reader, and must not start a new one that knows nothing of it.
    msg.setAutoStartService(false);
    return msg;
}

/// Sends a call whose answer may arrive after its sender is gone; `then` sees the answer.
void send(const QDBusConnection& bus, const QDBusMessage& msg,
          std::function<void(const QDBusMessage&)> then) {
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [then = std::move(then)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         if (then)
                             then(w->reply());
                     });
}

// Gives the reader back on behalf of an adapter that no longer exists (or a session that
// was dropped), so that it is not held until the process ends.
void release(QDBusConnection bus, const QString& path) {
    send(bus, deviceCall(path, QStringLiteral("Release")), {});
}

void stopAndRelease(QDBusConnection bus, const QString& path) {
    send(bus, deviceCall(path, QStringLiteral("VerifyStop")),
         [bus, path](const QDBusMessage&) { release(bus, path); });
}

bool failed(const QDBusMessage& answer) {
    return answer.type() != QDBusMessage::ReplyMessage;
}

int codeOf(const QDBusMessage& error) {
    const QString name = error.errorName();
    if (name == QLatin1String("net.reactivated.Fprint.Error.AlreadyInUse"))
        return FprintdBiometrics::ClaimedElsewhere;
    if (name == QLatin1String("net.reactivated.Fprint.Error.NoEnrolledPrints"))
        return FprintdBiometrics::NotEnrolled;
    if (name == QLatin1String("net.reactivated.Fprint.Error.NoSuchDevice") ||
        name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected"))
        return FprintdBiometrics::NotAvailable;
    return FprintdBiometrics::Unknown;
}

} // namespace

FprintdBiometrics::FprintdBiometrics(QDBusConnection systemBus, QObject* parent)
    : QObject(parent), bus_(std::move(systemBus)) {
    if (!bus_.isConnected())
        return;
    // Subscribed once, for every reader: the match rules then cost nothing during a request.
    bus_.connect(kService, QString(), kDeviceIface, QStringLiteral("VerifyStatus"), this,
                 SLOT(onVerifyStatus(QString, bool)));
    bus_.connect(kService, kRootPath, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                 QStringLiteral("InterfacesRemoved"), this,
                 SLOT(onInterfacesRemoved(QDBusObjectPath, QStringList)));
    auto* watcher =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &FprintdBiometrics::onOwnerChanged);
}

FprintdBiometrics::~FprintdBiometrics() {
    // An answer still on its way is finished by its own callback (see call()).
    if (inflight_)
        return;
    if (verifying_)
        stopAndRelease(bus_, device_);
    else if (claimed_)
        release(bus_, device_);
}

// Runs on the main thread, which must not stall even when fprintd hangs: the caller's
// deadline bounds both calls together.
bool FprintdBiometrics::available(QDeadlineTimer budget) const {
    if (!bus_.isConnected() || budget.hasExpired())
        return false;
    // Allowed to start fprintd: it leaves after a short idle time and is started on demand.
    // Should starting it take longer than the budget, this answer is "no" and a later one
    // "yes".
    const QDBusMessage device =
        bus_.call(QDBusMessage::createMethodCall(kService, kManagerPath, kManagerIface,
                                                 QStringLiteral("GetDefaultDevice")),
                  QDBus::Block, int(budget.remainingTime()));
    if (failed(device))
        return false;
    const QString path = device.arguments().value(0).value<QDBusObjectPath>().path();
    const int left = int(budget.remainingTime());
    if (path.isEmpty() || left <= 0)
        return false;
    // The empty name is the caller's own user; fprintd answers NoEnrolledPrints when none.
    const QDBusMessage fingers = bus_.call(
        deviceCall(path, QStringLiteral("ListEnrolledFingers"), {QString()}), QDBus::Block, left);
    return !failed(fingers) && !fingers.arguments().value(0).toStringList().isEmpty();
}

void FprintdBiometrics::evaluate(const QString& reason, Reply reply) {
    // No system prompt exists on this side: the lock screen shows the reason itself.
    Q_UNUSED(reason);
    if (reply_) {
        post(std::move(reply), false, Busy);
        return;
    }
    reply_ = std::move(reply);
    // Starts at once, or as soon as the previous request has given the reader back.
    advance();
}

void FprintdBiometrics::invalidate() {
    if (!reply_)
        return;
    if (serving_)
        finish(false, Cancelled);
    else
        post(std::exchange(reply_, {}), false, Cancelled);
    advance();
}

// One step at a time: forward while a request is served, backwards (stop, release) once it
// has its answer, then on to a request that came in meanwhile.
void FprintdBiometrics::advance() {
    if (inflight_)
        return;
    const QString path = device_;
    const QDBusConnection bus = bus_;
    if (serving_) {
        if (device_.isEmpty()) {
            QDBusMessage msg = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerIface,
                                                              QStringLiteral("GetDefaultDevice"));
            call(msg, [](FprintdBiometrics* self, const QDBusMessage& answer) {
                if (!self)
                    return;
                const QString found = answer.arguments().value(0).value<QDBusObjectPath>().path();
                if (failed(answer) || found.isEmpty())
                    self->finish(false, failed(answer) ? codeOf(answer) : int(NotAvailable));
                else
                    self->device_ = found;
            });
        } else if (!claimed_) {
            call(deviceCall(path, QStringLiteral("Claim"), {QString()}),
                 [bus, path](FprintdBiometrics* self, const QDBusMessage& answer) {
                     if (!self) {
                         if (!failed(answer))
                             release(bus, path);
                     } else if (failed(answer)) {
                         self->finish(false, codeOf(answer));
                     } else {
                         self->claimed_ = true;
                     }
                 });
        } else if (!verifying_) {
            // Counted as running from now on: a status may overtake the answer to this call.
            verifying_ = true;
            call(deviceCall(path, QStringLiteral("VerifyStart"), {QStringLiteral("any")}),
                 [bus, path](FprintdBiometrics* self, const QDBusMessage& answer) {
                     if (!self)
                         stopAndRelease(bus, path);
                     else if (failed(answer))
                         self->finish(false, codeOf(answer));
                 });
        }
        return;
    }
    if (verifying_) {
        verifying_ = false;
        call(deviceCall(path, QStringLiteral("VerifyStop")),
             [bus, path](FprintdBiometrics* self, const QDBusMessage&) {
                 if (!self)
                     release(bus, path);
             });
        return;
    }
    if (claimed_) {
        claimed_ = false;
        call(deviceCall(path, QStringLiteral("Release")), {});
        return;
    }
    device_.clear();
    if (reply_) {
        serving_ = true;
        advance();
    }
}

// `then` gets a null adapter when the adapter was destroyed, or the reader session dropped,
// before the answer came; it then undoes what the answer gave, on its own.
void FprintdBiometrics::call(const QDBusMessage& msg, Then then) {
    inflight_ = true;
    send(bus_, msg,
         [self = QPointer<FprintdBiometrics>(this), session = session_,
          then = std::move(then)](const QDBusMessage& answer) {
             const bool current = self && self->session_ == session;
             if (then)
                 then(current ? self.data() : nullptr, answer);
             if (current) {
                 self->inflight_ = false;
                 self->advance();
             }
         });
}

void FprintdBiometrics::finish(bool ok, int code) {
    if (!serving_)
        return;
    serving_ = false;
    post(std::exchange(reply_, {}), ok, code);
}

void FprintdBiometrics::post(Reply reply, bool ok, int code) {
    // Always later, and never once this adapter is gone.
    QTimer::singleShot(0, this, [reply = std::move(reply), ok, code] { reply(ok, code); });
}

void FprintdBiometrics::onVerifyStatus(const QString& result, bool done) {
    if (!serving_ || !verifying_ || message().path() != device_)
        return;
    // Retry statuses (verify-retry-scan, verify-swipe-too-short, ...) come with done unset:
    // the reader keeps scanning.
    if (!done)
        return;
    if (result == QLatin1String("verify-match")) {
        noMatches_ = 0;
        finish(true, 0);
    } else if (result == QLatin1String("verify-no-match")) {
        const bool lockout = ++noMatches_ >= kTriesBeforeLockout;
        if (lockout)
            noMatches_ = 0;
        finish(false, lockout ? LockedOut : NoMatch);
    } else if (result == QLatin1String("verify-disconnected")) {
        finish(false, NotAvailable);
    } else {
        finish(false, Unknown);
    }
    advance();
}

void FprintdBiometrics::onInterfacesRemoved(const QDBusObjectPath& path, const QStringList&) {
    if (!device_.isEmpty() && path.path() == device_)
        vanished();
}

void FprintdBiometrics::onOwnerChanged(const QString&, const QString& oldOwner, const QString&) {
    // A new owner appearing (fprintd started on demand) is no loss; an old one leaving is.
    if (!oldOwner.isEmpty() && !device_.isEmpty())
        vanished();
}

// The reader or fprintd itself is gone, and with it our claim: nothing is left to stop or
// release. Answers still on their way belong to the old session and change nothing.
void FprintdBiometrics::vanished() {
    ++session_;
    inflight_ = false;
    claimed_ = false;
    verifying_ = false;
    device_.clear();
    finish(false, NotAvailable);
    advance();
}

} // namespace brelwick
