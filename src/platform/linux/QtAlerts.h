#pragma once

#include "platform/Alerts.h"

namespace brelwick {

/// Message boxes: application-modal, or modal for one window.
class QtAlerts final : public Alerts {
public:
    void runModal(const QString& message, const QString& informative = {}) override;
    void beginSheet(QWidget* window, const QString& message,
                    const QString& informative = {}) override;
};

} // namespace brelwick
