#pragma once

#include <QObject>

namespace brelwick {

/// One agent per user, and the message a later start sends to it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Held,          ///< this process is the agent until it ends
        HeldElsewhere, ///< another agent of this user runs
        Unguarded,     ///< no guard is available; running could mean running twice
    };

    using QObject::QObject;
    /// Tries, without waiting, to become the one agent; Held lasts for the process's life.
    virtual Claim claim() = 0;
    /// Asks the running agent to open its settings, without waiting for it; false when the
    /// message could not be sent (no session bus).
    virtual bool postOpen() = 0;
    /// Starts receiving postOpen from later starts as openRequested (main thread).
    virtual bool listen() = 0;

Q_SIGNALS:
    void openRequested();
};

} // namespace brelwick
