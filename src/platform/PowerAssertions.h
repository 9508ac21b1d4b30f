#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <optional>

namespace brelwick {

/// The desktop's keep-awake inhibitors, as numbered assertions. Every create() is a hold of
/// its own: releasing one never ends another, whoever took it.
class PowerAssertions {
public:
    enum class Type { PreventUserIdleSystemSleep, PreventUserIdleDisplaySleep };
    virtual ~PowerAssertions() = default;
    /// A caller that gives no deadline waits at most this long.
    static constexpr int kCreateBudgetMs = 200;
    /// Takes an assertion; an identifier while it is held, nothing when no backend took it.
    /// Returns by deadline however the desktop's services behave.
    virtual std::optional<quint32> create(Type type, const QString& name,
                                          QDeadlineTimer deadline) = 0;
    std::optional<quint32> create(Type type, const QString& name) {
        return create(type, name, QDeadlineTimer(kCreateBudgetMs));
    }
    /// Gives the assertion up; unknown identifiers are ignored.
    virtual void release(quint32 id) = 0;
};

} // namespace brelwick
