#pragma once

#include "platform/IdleTime.h"

#include <QDBusConnection>
#include <QObject>

namespace brelwick {

/// GNOME's idle monitor on the session bus: Mutter counts the idle time itself and fires
/// a watch each time it passes the watch's interval, again after input has reset it.
class MutterIdleTime final : public QObject, public IdleTime {
    Q_OBJECT
public:
    static const QString service;

    /// Whether the session bus has Mutter's idle monitor.
    static bool offered(const QDBusConnection& bus);
    explicit MutterIdleTime(const QDBusConnection& bus);
    ~MutterIdleTime() override;

    std::optional<double> secondsSinceLastInput() const override;
    bool watch(double seconds, std::function<void()> reached) override;

private slots:
    void watchFired(uint id);

private:
    void removeWatch(uint id);

    QDBusConnection bus_;
    uint id_ = 0;
    // Counts the watches asked for: an id answered for one replaced since is removed.
    quint64 asked_ = 0;
    std::function<void()> reached_;
};

} // namespace brelwick
