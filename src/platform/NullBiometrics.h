#pragma once

#include "platform/Biometrics.h"

#include <QTimer>

namespace brelwick {

/// No fingerprint reader: never available; a request fails at once.
class NullBiometrics final : public Biometrics {
public:
    using Biometrics::available;
    bool available(QDeadlineTimer) const override { return false; }
    void evaluate(const QString&, Reply reply) override {
        QTimer::singleShot(0, [reply = std::move(reply)] { reply(false, -6); });
    }
    void invalidate() override {}
};

} // namespace brelwick
