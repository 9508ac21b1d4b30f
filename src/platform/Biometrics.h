#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <functional>

namespace brelwick {

/// Fingerprint authentication of the device owner.
class Biometrics {
public:
    /// The failure codes that change what the user sees; any other negative code is a
    /// failure that changes nothing visible.
    enum Code : int {
        /// The finger was not recognised.
        notRecognised = -1,
        /// Too many misreads: the reader asks for the password instead for a while.
        lockedOut = -8,
    };
    /// A caller that gives no deadline waits at most this long.
    static constexpr int kAvailableBudgetMs = 200;

    /// ok, and the failure code when not ok.
    using Reply = std::function<void(bool ok, int code)>;
    virtual ~Biometrics() = default;
    /// A reader is present and a finger is enrolled; asked afresh at every call, and "no"
    /// when the answer is not there by deadline.
    virtual bool available(QDeadlineTimer deadline) const = 0;
    bool available() const { return available(QDeadlineTimer(kAvailableBudgetMs)); }
    /// Starts one request; reply runs exactly once, later, on the main thread.
    virtual void evaluate(const QString& reason, Reply reply) = 0;
    /// Abandons the pending request; its reply still arrives, as a failure.
    virtual void invalidate() = 0;
};

} // namespace brelwick
