#pragma once

#include "platform/SingleInstance.h"

#include <QDBusConnection>

namespace brelwick {

/// Two guards: flock on <dataDir>/agent.lock, and ownership of the session-bus name
/// com.tarvenox.brelwick. Either one taken elsewhere means another agent runs; one of
/// them is enough to run. "Open your settings" is the session-bus signal
/// com.tarvenox.brelwick.open.
class LinuxSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    static constexpr int kNameRequestTimeoutMs = 2000;

    explicit LinuxSingleInstance(QString dir, QObject* parent = nullptr);
    LinuxSingleInstance(QString dir, QDBusConnection bus, QObject* parent = nullptr);
    Claim claim() override;
    bool postOpen() override;
    bool listen() override;

private Q_SLOTS:
    void onOpenSignal();

private:
    enum class Guard { Held, HeldElsewhere, Unavailable };
    Guard lockFile();
    Guard ownName();

    QString dir_;
    QDBusConnection bus_;
};

} // namespace brelwick
