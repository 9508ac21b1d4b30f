/*
 * Decides from its arguments alone whether idle time calls for a lock.
 */
#include "triggers/IdleLock.h"

#include <cmath>

namespace brelwick {

std::optional<QString> idleLockReason(int idleMinutes, bool locked,
                                      std::optional<double> secondsIdle) {
    if (idleMinutes < 1 || locked || !secondsIdle || !std::isfinite(*secondsIdle))
        return std::nullopt;
    // The limit itself counts: at 5 minutes, 299.9 seconds returns nothing, 300 a reason.
    if (*secondsIdle < double(idleMinutes) * 60.0)
        return std::nullopt;
    return QStringLiteral("잠금 원인: 자리 비움 %1초 (설정 %2분)")
        .arg(qint64(std::trunc(*secondsIdle)))
        .arg(idleMinutes);
}

} // namespace brelwick
