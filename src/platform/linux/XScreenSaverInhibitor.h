#pragma once

#include "platform/linux/Inhibitor.h"

#include <set>

typedef struct _XDisplay Display;

namespace brelwick {

/// XScreenSaverSuspend on our own X connection: the display inhibitor of a bare X server
/// with no desktop service. The server counts suspends per client and forgets them when the
/// connection closes, so nothing outlives the process.
class XScreenSaverInhibitor final : public Inhibitor {
public:
    /// Connects to `displayName` (empty: $DISPLAY); unavailable when that fails.
    explicit XScreenSaverInhibitor(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~XScreenSaverInhibitor() override;

    bool isAvailable() const override;
    void begin(quint32 key, const QString& why, QDeadlineTimer deadline) override;
    bool settle(quint32 key) override;
    void drop(quint32 key) override;

private:
    Display* display_ = nullptr;
    std::set<quint32> held_;
};

} // namespace brelwick
