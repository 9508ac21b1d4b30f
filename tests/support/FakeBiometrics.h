#pragma once

#include "platform/Biometrics.h"

namespace brelwick::test {

/// Holds the reply of a request until the test finishes it.
class FakeBiometrics final : public Biometrics {
public:
    using Biometrics::available;
    bool available(QDeadlineTimer) const override { return isAvailable; }
    void evaluate(const QString& r, Reply reply) override {
        ++requests;
        reason = r;
        pending = std::move(reply);
    }
    void invalidate() override { ++invalidations; }
    /// Delivers the pending request's result; false when none was pending.
    bool finish(bool ok, int code) {
        if (!pending)
            return false;
        auto reply = std::exchange(pending, {});
        reply(ok, code);
        return true;
    }

    bool isAvailable = false;
    int requests = 0;
    int invalidations = 0;
    QString reason;
    Reply pending;
};

} // namespace brelwick::test
