/*
 * Starts, ends and times keep-awake by changing the shared AwakeState. Both kinds of start pass
 * the battery check and meet in begin; every end goes through stopAwake. Each change finishes by
 * running refresh, if one is set. The timer and the battery watch that follow sets up both lead to
 * tick, which ends keep-awake or refreshes what is shown, and the next wait is worked out only
 * when follow runs again.
 */
#include "awake/KeepAwake.h"

#include "awake/AwakeState.h"
#include "awake/AwakeTexts.h"
#include "awake/SleepBlocker.h"
#include "diag/Diag.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/PowerSources.h"
#include "platform/Sounds.h"
#include "platform/WakeTimer.h"
#include "prefs/Prefs.h"

namespace brelwick {

namespace T = AwakeTexts;

KeepAwake::~KeepAwake() {
    // The timer and the sources outlive the agent: neither may call back here.
    s_.timer.stop();
    if (watchingBattery_)
        s_.sources.unwatch();
}

bool KeepAwake::batteryRefuses() const {
    // With the setting off the battery is not even asked.
    return s_.prefs.stopOnLowBattery() && SleepBlocker::batteryLow(s_.sources);
}

void KeepAwake::changed() const {
    if (refresh)
        refresh();
}

void KeepAwake::sayRefused() {
    s_.alerts.runModal(T::batteryRefusal, T::batteryRefusalInfo);
}

void KeepAwake::startAwake(int minutes) {
    if (batteryRefuses()) {
        sayRefused();
        return;
    }
    // Negative minutes count as 0: -5 starts without an end, while 15 ends 15 minutes from now on
    // the monotonic clock.
    const int n = qMax(0, minutes);
    const QString label = AwakeState::durationLabel(n);
    begin(n, n < 1 ? std::nullopt : std::optional(s_.clock.monotonic() + std::chrono::minutes(n)),
          std::nullopt, T::awakeOnLog(label),
          n != 0 ? T::awakeOnBody(label) : T::awakeOnOpenEndedBody);
}

bool KeepAwake::startWhile(const QString& task) {
    if (batteryRefuses()) {
        sayRefused();
        return false;
    }
    // No duration of the menu's is the chosen one.
    begin(-1, std::nullopt, task, T::awakeWhileLog(task), T::awakeWhileBody(task));
    return true;
}

void KeepAwake::begin(int chosen, std::optional<Clock::Moment> until,
                      std::optional<QString> task, const QString& logLine, const QString& body) {
    // The end and the task are in place before setActive, so whoever hears activeChanged reads the
    // complete new state.
    s_.awake.chosen = chosen;
    s_.awake.setUntil(until);
    s_.awake.setTask(std::move(task));
    // Read before the switch: a start during a running keep-awake replaces its end and task and
    // notifies again, but plays neither animation nor sound.
    const bool wasActive = s_.awake.active();
    s_.awake.setActive(true);
    if (!wasActive) {
        if (animateIcon)
            animateIcon(true);
        if (s_.prefs.sound())
            s_.sounds.play(Sounds::Named::Pop, 0.35);
    }
    Diag::log(logLine);
    s_.notify(T::awakeOnTitle, body);
    changed();
}

// Does nothing when already off, so a repeated stop is silent. The chosen minutes are left alone.
// Pass announce as false when the caller posts its own reason, as tick does, or the user gets two
// notifications.
void KeepAwake::stopAwake(bool announce) {
    if (!s_.awake.active())
        return;
    Diag::log(T::awakeOffLog);
    s_.awake.setActive(false);
    s_.awake.setUntil(std::nullopt);
    s_.awake.setTask(std::nullopt);
    if (animateIcon)
        animateIcon(false);
    if (s_.prefs.sound())
        s_.sounds.play(Sounds::Named::Bottle, 0.25);
    if (announce)
        s_.notify(T::awakeOffTitle, T::awakeOffBody);
    changed();
}

void KeepAwake::toggleAwake() {
    if (s_.awake.active())
        stopAwake(true);
    else
        startAwake(s_.prefs.awakeMinutes());
}

void KeepAwake::tick() {
    if (!s_.awake.active())
        return;
    // Time comes before the battery: when both apply, the user is told that the time is over.
    if (const auto until = s_.awake.until(); until && s_.clock.monotonic() >= *until) {
        stopAwake(false);
        s_.notify(T::awakeEndedTitle, T::awakeEndedBody);
        return;
    }
    if (batteryRefuses()) {
        stopAwake(false);
        s_.notify(T::batteryStopTitle, T::batteryStopBody);
        return;
    }
    // Nothing ended, but the minutes left may have changed, so what is shown still needs a
    // refresh.
    changed();
}

void KeepAwake::follow() {
    const bool active = s_.awake.active();
    const bool guard = active && s_.prefs.stopOnLowBattery();
    // Acts only when the guard switches, so repeated calls neither add a second watch nor remove
    // one that is not there.
    if (guard != watchingBattery_) {
        watchingBattery_ = guard;
        if (guard)
            s_.sources.watch([this] { tick(); });
        else
            s_.sources.unwatch();
    }
    const auto until = s_.awake.until();
    // A task or an open-ended keep-awake needs no timer; the battery watch above may still run.
    if (!active || !until) {
        s_.timer.stop();
        return;
    }
    const qint64 left = (*until - s_.clock.monotonic()).count();
    // The tooltip counts whole minutes up: it changes each time the time left crosses one.
    constexpr qint64 kMinute = 60000;
    // With 150000 ms left the wait is 30000, to the two-minute mark. There the remainder is 0, and
    // a full minute is waited instead, since a wait of 0 would tick at once. Only an end already
    // reached gets 0.
    const qint64 wait = left <= 0 ? 0 : (left % kMinute != 0 ? left % kMinute : kMinute);
    s_.timer.start(wait, [this] { tick(); });
}

} // namespace brelwick
