/*
 * Ties keep-awake to a list of watched processes, the newest at the back. A caller first gets a
 * watch from watch() and then passes it to hold(), which lists the task and starts keep-awake;
 * when a process ends, ended() removes its task, and the last one to go stops keep-awake. If
 * AwakeState reports that it has no task any more, followState() empties the list, which destroys
 * the watch handles.
 */
#include "agent/AwakeTasks.h"

#include "agent/Agent.h"
#include "agent/AgentTexts.h"
#include "awake/AwakeState.h"
#include "diag/Diag.h"

#include <algorithm>

namespace brelwick {

namespace T = AgentTexts;

AwakeTasks::AwakeTasks(Agent& agent, ProcessWatch& processes, QObject* parent)
    : QObject(parent), agent_(agent), processes_(processes) {
    connect(&agent_.services().awake, &AwakeState::taskChanged, this, &AwakeTasks::followState);
}

AwakeTasks::~AwakeTasks() = default;

ProcessWatch::Result AwakeTasks::watch(qint64 pid, uint owner) {
    return processes_.watch(pid, owner, [this, pid] { ended(pid); });
}

bool AwakeTasks::hold(qint64 pid, ProcessWatch::Result watched) {
    const auto same = [pid](const Task& t) { return t.pid == pid; };
    // Asked twice for one process: it is held already (the first watch stays).
    if (std::any_of(tasks_.begin(), tasks_.end(), same))
        return true;
    // The task is listed before the start because describe() builds its text from the list; a
    // refused start takes it off again.
    tasks_.push_back({pid, watched.name, std::move(watched.handle)});
    if (agent_.keepAwake().startWhile(describe()))
        return true;
    tasks_.pop_back();
    return false;
}

QString AwakeTasks::describe() const {
    if (tasks_.empty())
        return {};
    const Task& newest = tasks_.back();
    const QString name = T::taskName(newest.name, newest.pid);
    return tasks_.size() == 1 ? name : T::taskNames(name, qsizetype(tasks_.size()) - 1);
}

void AwakeTasks::ended(qint64 pid) {
    const auto at =
        std::find_if(tasks_.begin(), tasks_.end(), [pid](const Task& t) { return t.pid == pid; });
    // The process may have left the list already, since followState() clears it when keep-awake
    // loses its task.
    if (at == tasks_.end())
        return;
    // The text is made before the erase, which destroys the name it is built from.
    const QString task = T::taskName(at->name, at->pid);
    tasks_.erase(at);
    Diag::log(T::taskEndedLog(task));
    if (!tasks_.empty()) {
        agent_.services().awake.setTask(describe());
        agent_.refresh();
        return;
    }
    agent_.keepAwake().stopAwake(false);
    agent_.notifier().post(T::taskEndedTitle, T::taskEndedBody(task));
}

void AwakeTasks::followState() {
    if (!agent_.services().awake.task())
        tasks_.clear();
}

} // namespace brelwick
