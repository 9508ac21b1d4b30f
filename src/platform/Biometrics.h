#pragma once

#include <QString>
#include <functional>

namespace brelwick {

/// Fingerprint authentication of the device owner.
class Biometrics {
public:
    /// ok, and the failure code when not ok (-1 not recognised, -8 locked out).
    using Reply = std::function<void(bool ok, int code)>;
    virtual ~Biometrics() = default;
    /// A reader is present and a finger is enrolled; asked afresh at every call.
    virtual bool available() const = 0;
    /// Starts one request; reply runs exactly once, later, on the main thread.
    virtual void evaluate(const QString& reason, Reply reply) = 0;
    /// Abandons the pending request; its reply still arrives, as a failure.
    virtual void invalidate() = 0;
};

} // namespace brelwick
