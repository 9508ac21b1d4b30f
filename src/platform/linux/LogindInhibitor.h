#pragma once

#include "platform/linux/DBusInhibitor.h"

namespace brelwick {

/// logind's "idle" block inhibitor on the system bus: held as long as we keep the
/// descriptor it hands out, so it ends with the process however that ends.
class LogindInhibitor final : public DBusInhibitor {
public:
    explicit LogindInhibitor(QDBusConnection systemBus, QObject* parent = nullptr);

protected:
    QDBusMessage inhibitCall(const QString& why) const override;
    bool readReply(const QDBusMessage& reply, Token& token) const override;
    void giveBack(const Token& token) override;
};

} // namespace brelwick
