#pragma once

#include "platform/Alerts.h"

namespace brelwick {

/// Application-modal message boxes.
class QtAlerts final : public Alerts {
public:
    void runModal(const QString& message, const QString& informative = {}) override;
};

} // namespace brelwick
