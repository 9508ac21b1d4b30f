#pragma once

#include <QString>
#include <optional>

namespace brelwick {

/// The idle part of the agent's tick: the reason line to log before locking, or nothing
/// when the session has not been idle long enough (or the trigger is off, or a lock is up).
std::optional<QString> idleLockReason(int idleMinutes, bool locked,
                                      std::optional<double> secondsIdle);

} // namespace brelwick
