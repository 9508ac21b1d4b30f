#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

namespace brelwick {

/// One desktop service that can keep the machine or the display awake, holding any
/// number of independent holds, each under the caller's key.
class Inhibitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    /// False when the service cannot be reached at all (no bus, no display); never waits.
    virtual bool isAvailable() const = 0;
    /// Starts taking a hold for `key`; the answer is collected by settle(). May do nothing yet.
    virtual void begin(quint32 key, const QString& why, QDeadlineTimer deadline) = 0;
    /// Waits no longer than the deadline given to begin(); true when the hold is now held.
    /// A hold not answered in time is given up, and a late answer undone.
    virtual bool settle(quint32 key) = 0;
    /// Gives the hold up; unknown keys are ignored. Never waits for the service.
    virtual void drop(quint32 key) = 0;
};

} // namespace brelwick
