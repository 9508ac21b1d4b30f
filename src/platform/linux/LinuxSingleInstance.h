#pragma once

#include "platform/SingleInstance.h"

namespace brelwick {

/// flock on <dataDir>/agent.lock, and the session-bus signal
/// com.tarvenox.brelwick.open for "open your settings".
class LinuxSingleInstance final : public SingleInstance {
    Q_OBJECT
public:
    explicit LinuxSingleInstance(QString dir, QObject* parent = nullptr);
    Claim claim() override;
    void postOpen() override;
    bool listen() override;

private Q_SLOTS:
    void onOpenSignal();

private:
    QString dir_;
};

} // namespace brelwick
