#pragma once

#include "agent/AwakeTasks.h"
#include "platform/AgentRequests.h"
#include "platform/Clock.h"

#include <optional>

namespace brelwick {

class Agent;
class ProcessWatch;

/// The running agent as other programs of the user reach it: each request takes the path
/// the menu or the hot key takes (notification, sound, log line, icon), and what could
/// open a dialog in the middle of a request runs one turn later instead.
class AgentControl final : public AgentRequests {
    Q_OBJECT
public:
    AgentControl(Agent& agent, ProcessWatch& processes, QObject* parent = nullptr);

    Answer lock() override;
    Answer setAwake(int minutes) override;
    Answer toggleAwake() override;
    Answer awakeWhile(qint64 pid, uint callerUid) override;

    bool locked() const override { return locked_; }
    qint64 awakeUntil() const override { return awakeUntil_; }
    QString awakeStatus() const override;

    const AwakeTasks& tasks() const { return tasks_; }

private:
    /// The battery guard refuses a start: the alert comes one turn later.
    Answer refusedOnBattery();
    /// Announces what the agent's last refresh changed.
    void follow();

    Agent& agent_;
    AwakeTasks tasks_;
    bool locked_ = false;
    qint64 awakeUntil_ = 0;
    bool seenActive_ = false;
    std::optional<Clock::Moment> seenUntil_;
};

} // namespace brelwick
