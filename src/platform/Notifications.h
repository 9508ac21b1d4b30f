#pragma once

#include <QImage>
#include <QString>

namespace brelwick {

/// The desktop's notification bubbles.
class Notifications {
public:
    virtual ~Notifications() = default;
    /// Asks for permission to notify; the answer is never needed (Linux asks nobody).
    virtual void requestAuthorization() = 0;
    /// Shows one notification that replaces no earlier one. Returns at once: a server that
    /// is missing or hangs costs the caller nothing.
    virtual void post(const QString& title, const QString& body) = 0;
};

} // namespace brelwick
