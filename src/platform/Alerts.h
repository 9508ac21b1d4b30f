#pragma once

#include <QString>

namespace brelwick {

/// Modal alerts with the platform's single confirming button.
class Alerts {
public:
    virtual ~Alerts() = default;
    /// Shows the alert application-modally and returns once the user has closed it.
    virtual void runModal(const QString& message, const QString& informative = {}) = 0;
};

} // namespace brelwick
