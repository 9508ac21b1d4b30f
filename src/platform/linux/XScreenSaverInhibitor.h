#pragma once

#include "platform/linux/Inhibitor.h"

#include <set>

namespace brelwick {

class X11Connection;

/// XScreenSaverSuspend on the process's X connection: the display inhibitor of a bare X
/// server with no desktop service. The server counts suspends per client and forgets them
/// when the connection closes, so nothing outlives the process.
class XScreenSaverInhibitor final : public Inhibitor {
public:
    /// Unavailable without a connection, or when its server lacks the extension's suspend.
    explicit XScreenSaverInhibitor(X11Connection* x, QObject* parent = nullptr);

    bool isAvailable() const override;
    void begin(quint32 key, const QString& why, QDeadlineTimer deadline) override;
    bool settle(quint32 key) override;
    void drop(quint32 key) override;

private:
    /// The connection while it is still the process's: it closes with the application.
    X11Connection* live() const;

    X11Connection* x_ = nullptr;
    std::set<quint32> held_;
};

} // namespace brelwick
