/*
 * Holds the state of keep-awake and words it for the user. The setters store first and signal
 * after, and only on a real change, so a slot reads the new value and repeated calls stay silent.
 */
#include "awake/AwakeState.h"

#include "awake/AwakeTexts.h"

namespace brelwick {

void AwakeState::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    Q_EMIT activeChanged(active);
}

void AwakeState::setUntil(std::optional<Clock::Moment> until) {
    if (until_ == until)
        return;
    until_ = std::move(until);
    Q_EMIT untilChanged();
}

void AwakeState::setTask(std::optional<QString> task) {
    if (task_ == task)
        return;
    task_ = std::move(task);
    Q_EMIT taskChanged();
}

QString AwakeState::durationLabel(int minutes) {
    // Below one minute keep-awake runs until switched off, whatever number is stored.
    if (minutes < 1)
        return AwakeTexts::unlimited;
    // The remainder is dropped: 59 stays in minutes, 60 and 119 both read as one hour.
    if (minutes >= 60)
        return QString::number(minutes / 60) + AwakeTexts::hoursUnit;
    return QString::number(minutes) + AwakeTexts::minutesUnit;
}

QString AwakeState::statusText(Clock::Moment moment) const {
    if (!active_)
        return AwakeTexts::statusOff;
    // A task has no end time, so it must be tested before the missing end is taken as open-ended.
    if (task_)
        return AwakeTexts::taskStatus(*task_);
    if (!until_)
        return AwakeTexts::statusOpenEnded;
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(*until_ - moment).count();
    // Rounds up: 1 ms gives 1, 60000 gives 1 and 60001 gives 2. A moment at or past the end gives
    // 0.
    const qint64 m = ms <= 0 ? 0 : (ms + 59999) / 60000;
    if (m >= 60)
        return AwakeTexts::hoursMinutesLeft(int(m / 60), int(m % 60));
    return AwakeTexts::minutesLeft(int(m));
}

QString AwakeState::shortStatus(Clock::Moment moment) const {
    if (task_)
        return AwakeTexts::taskShortStatus(*task_);
    return until_ ? statusText(moment) : AwakeTexts::shortOpenEnded;
}

} // namespace brelwick
