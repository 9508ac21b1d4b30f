#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace brelwick {

/// Tells when another process ends, however it ends (exit, signal, SIGKILL).
class ProcessWatch {
public:
    enum class Refusal {
        none,
        noSuchProcess, ///< no process has that id, or it has ended already
        notOwned,      ///< it runs as another user
    };
    /// Watching lasts as long as this lives.
    class Handle {
    public:
        virtual ~Handle() = default;
    };
    struct Result {
        std::unique_ptr<Handle> handle; ///< null when refused
        Refusal refusal = Refusal::none;
        /// The process's command name, as the system lists it.
        QString name;
    };

    virtual ~ProcessWatch() = default;
    /// Starts watching pid if it runs with real user id owner. ended runs once, from the
    /// event loop, within a second of the process's end, unless the handle went first.
    virtual Result watch(qint64 pid, uint owner, std::function<void()> ended) = 0;
};

} // namespace brelwick
