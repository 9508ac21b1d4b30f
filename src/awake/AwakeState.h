#pragma once

#include "platform/Clock.h"

#include <QObject>
#include <optional>

namespace brelwick {

/// Whether keep-awake is on and until when; changed only by the agent's keep-awake
/// operations, observed by the settings.
class AwakeState final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool active() const { return active_; }
    /// None: until switched off (and always none while off). On the clock that counts
    /// time passing: setting the wall clock neither stretches nor cuts a keep-awake.
    std::optional<Clock::Moment> until() const { return until_; }
    /// Minutes of the last start, 0 = until switched off; kept when keep-awake stops.
    int chosen = 0;

    /// The processes keep-awake lasts for, named as the user reads them; none for a
    /// keep-awake of minutes or until switched off.
    std::optional<QString> task() const { return task_; }

    void setActive(bool active);
    void setUntil(std::optional<Clock::Moment> until);
    void setTask(std::optional<QString> task);

    /// "무제한", whole hours ("1시간" for 90) or minutes ("15분").
    static QString durationLabel(int minutes);
    /// The remaining time at moment, rounded up to whole minutes.
    QString statusText(Clock::Moment moment) const;
    /// "계속" for an open-ended keep-awake, else statusText at moment.
    QString shortStatus(Clock::Moment moment) const;

Q_SIGNALS:
    void activeChanged(bool);
    void untilChanged();
    void taskChanged();

private:
    bool active_ = false;
    std::optional<Clock::Moment> until_;
    std::optional<QString> task_;
};

} // namespace brelwick
