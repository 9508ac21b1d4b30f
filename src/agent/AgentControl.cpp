/*
 * Turns requests from other programs into calls on the agent, and answers each with nothing on
 * success or with a refusal and its text. Requests that would start keep-awake ask the battery
 * guard first, and the lock and the battery alert are queued so that they run after the answer has
 * gone back. State flows the other way through follow(), which runs on each refresh of the agent,
 * compares its state with the copies kept here and emits a signal only for a value that changed.
 */
#include "agent/AgentControl.h"

#include "agent/Agent.h"
#include "agent/AgentTexts.h"
#include "awake/AwakeState.h"
#include "awake/AwakeTexts.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"

namespace brelwick {

namespace T = AgentTexts;

AgentControl::AgentControl(Agent& agent, ProcessWatch& processes, QObject* parent)
    : AgentRequests(parent), agent_(agent), tasks_(agent, processes) {
    connect(&agent_, &Agent::refreshed, this, &AgentControl::follow);
    // The agent may already be locked or awake here; without this call the copies would keep their
    // defaults until its next refresh.
    follow();
}

AgentRequests::Answer AgentControl::lock() {
    // The lock, or the password dialog, comes after the answer: a dialog would hold it.
    const bool passwordSet =
        agent_.services().lock.passwords.recordState() == PasswordStore::RecordState::Valid;
    // The agent is the receiver as well, so Qt drops the queued call if the agent is destroyed
    // before its turn comes.
    QMetaObject::invokeMethod(
        &agent_,
        [agent = &agent_, passwordSet] {
            if (passwordSet)
                Diag::log(T::lockReasonCommand);
            agent->lockNow();
        },
        Qt::QueuedConnection);
    if (!passwordSet)
        return Refused{Refusal::noPassword, T::lockNeedsPassword};
    return std::nullopt;
}

AgentRequests::Answer AgentControl::refusedOnBattery() {
    QMetaObject::invokeMethod(
        &agent_, [agent = &agent_] { agent->keepAwake().sayRefused(); }, Qt::QueuedConnection);
    return Refused{Refusal::batteryLow, AwakeTexts::batteryRefusal};
}

AgentRequests::Answer AgentControl::setAwake(int minutes) {
    if (minutes < -1)
        return Refused{Refusal::invalidArgument, T::badMinutes(minutes)};
    if (minutes == -1) {
        agent_.stopAwake(true);
        return std::nullopt;
    }
    if (agent_.keepAwake().refuses())
        return refusedOnBattery();
    agent_.startAwake(minutes);
    return std::nullopt;
}

AgentRequests::Answer AgentControl::toggleAwake() {
    // The battery guard is asked only when the toggle would switch on; switching off is not held
    // back by it.
    if (!agent_.services().awake.active() && agent_.keepAwake().refuses())
        return refusedOnBattery();
    agent_.toggleAwake();
    return std::nullopt;
}

AgentRequests::Answer AgentControl::awakeWhile(qint64 pid, uint callerUid) {
    ProcessWatch::Result watched = tasks_.watch(pid, callerUid);
    switch (watched.refusal) {
    case ProcessWatch::Refusal::none:
        break;
    case ProcessWatch::Refusal::noSuchProcess:
        return Refused{Refusal::noSuchProcess, T::noSuchProcess(pid)};
    case ProcessWatch::Refusal::notOwned:
        return Refused{Refusal::notYours, T::notYourProcess(pid)};
    }
    if (agent_.keepAwake().refuses())
        return refusedOnBattery();
    tasks_.hold(pid, std::move(watched));
    return std::nullopt;
}

QString AgentControl::awakeStatus() const {
    return agent_.services().awake.statusText(agent_.services().lock.clock.monotonic());
}

void AgentControl::follow() {
    const bool locked = agent_.controller().isLocked();
    if (locked != locked_) {
        locked_ = locked;
        Q_EMIT lockedChanged(locked_);
    }
    const AwakeState& awake = agent_.services().awake;
    if (awake.active() == seenActive_ && awake.until() == seenUntil_)
        return;
    seenActive_ = awake.active();
    seenUntil_ = awake.until();
    qint64 until = 0;
    if (seenActive_ && !seenUntil_) {
        until = -1;
    }
    else if (seenActive_) {
        // The end is kept on the clock that counts time passing; callers read the wall's.
        const Clock& clock = agent_.services().lock.clock;
        // The time left is added to the wall time, then rounded to the nearest second: 1,000,000
        // ms now with 90,600 ms left makes 1,090,600, and adding 500 before the division gives
        // 1091 instead of 1090.
        const qint64 ms = clock.now().toMSecsSinceEpoch() + (*seenUntil_ - clock.monotonic()).count();
        until = (ms + 500) / 1000;
    }
    if (until != awakeUntil_) {
        awakeUntil_ = until;
        Q_EMIT awakeUntilChanged(awakeUntil_);
    }
}

} // namespace brelwick
