#pragma once

#include <QString>

class QWidget;

namespace brelwick {

/// Modal alerts with the platform's single confirming button.
class Alerts {
public:
    virtual ~Alerts() = default;
    /// Shows the alert application-modally and returns once the user has closed it.
    virtual void runModal(const QString& message, const QString& informative = {}) = 0;
    /// Shows the alert as a sheet on window (modal for that window only) and returns at
    /// once. Where a desktop has no such thing it is the application-modal alert.
    virtual void beginSheet(QWidget* window, const QString& message,
                            const QString& informative = {}) {
        Q_UNUSED(window);
        runModal(message, informative);
    }
};

} // namespace brelwick
