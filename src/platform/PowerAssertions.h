#pragma once

// Pinned interface: the implementation lands with the power work.

#include <QString>
#include <optional>

namespace brelwick {

/// The desktop's keep-awake inhibitors, as numbered assertions.
class PowerAssertions {
public:
    enum class Type { PreventUserIdleSystemSleep, PreventUserIdleDisplaySleep };
    virtual ~PowerAssertions() = default;
    /// Takes an assertion; an identifier while it is held, nothing when no backend took it.
    virtual std::optional<quint32> create(Type type, const QString& name) = 0;
    /// Gives the assertion up; unknown identifiers are ignored.
    virtual void release(quint32 id) = 0;
};

} // namespace brelwick
