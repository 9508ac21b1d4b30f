#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace brelwick {

/// What the user's other programs (scripts, desktop shortcuts, the command line) may ask of
/// the running agent and read from it. Nothing here lifts a lock.
class AgentRequests : public QObject {
    Q_OBJECT
public:
    enum class Refusal { invalidArgument, noPassword, batteryLow, noSuchProcess, notYours };
    struct Refused {
        Refusal why;
        /// For the user, as the command line prints it.
        QString message;
    };
    /// Nothing: done (or, for the lock, under way).
    using Answer = std::optional<Refused>;

    using QObject::QObject;

    virtual Answer lock() = 0;
    /// minutes > 0: that long; 0: until switched off; -1: off.
    virtual Answer setAwake(int minutes) = 0;
    virtual Answer toggleAwake() = 0;
    /// Keeps awake until process pid ends; it must run as callerUid.
    virtual Answer awakeWhile(qint64 pid, uint callerUid) = 0;

    virtual bool locked() const = 0;
    /// Seconds since the epoch; 0: off; -1: no set end.
    virtual qint64 awakeUntil() const = 0;
    /// As the tray's status line reads now.
    virtual QString awakeStatus() const = 0;

Q_SIGNALS:
    void lockedChanged(bool locked);
    void awakeUntilChanged(qint64 awakeUntil);
};

} // namespace brelwick
