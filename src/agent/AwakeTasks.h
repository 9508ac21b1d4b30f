#pragma once

#include "platform/ProcessWatch.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace brelwick {

class Agent;

/// The processes keep-awake lasts for: it ends with the last of them. Any other start or
/// stop of keep-awake lets them go, as the user's own choice comes after theirs.
class AwakeTasks final : public QObject {
    Q_OBJECT
public:
    AwakeTasks(Agent& agent, ProcessWatch& processes, QObject* parent = nullptr);
    ~AwakeTasks() override;

    /// Watches pid for the caller of user id owner, without changing keep-awake yet.
    ProcessWatch::Result watch(qint64 pid, uint owner);
    /// Keeps awake until the watched process ends, as the newest task; false when a low
    /// battery refused the start.
    bool hold(qint64 pid, ProcessWatch::Result watched);
    qsizetype count() const { return qsizetype(tasks_.size()); }

private:
    struct Task {
        qint64 pid;
        QString name;
        std::unique_ptr<ProcessWatch::Handle> handle;
    };
    void ended(qint64 pid);
    QString describe() const;
    /// Keep-awake went its own way: nothing is held for the tasks any more.
    void followState();

    Agent& agent_;
    ProcessWatch& processes_;
    std::vector<Task> tasks_;
};

} // namespace brelwick
