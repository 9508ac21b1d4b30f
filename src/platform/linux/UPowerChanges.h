#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

namespace brelwick {

/// Says when the machine's power sources may have changed: the UPower service's property
/// changes where it runs (it reads the batteries and says what moved), else a slow look
/// every minute; the kernel's own files are what gets read either way.
class UPowerChanges final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 60000;

    UPowerChanges(QDBusConnection bus, std::function<void()> changed, QObject* parent = nullptr);

    /// Whether the slow look is what reports, for want of the service.
    bool polling() const { return poll_.isActive(); }

private Q_SLOTS:
    void propertiesChanged();

private:
    void follow(bool present);

    QDBusConnection bus_;
    std::function<void()> changed_;
    QTimer poll_;
    QDBusServiceWatcher watcher_;
};

} // namespace brelwick
