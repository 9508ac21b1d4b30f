#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

namespace brelwick {

class AgentRequests;

/// The agent's requests on the session bus: interface com.tarvenox.brelwick.Agent at
/// /com/tarvenox/brelwick, as packaging/dbus describes it, with the standard properties
/// interface and PropertiesChanged.
class DBusAgentExport final : public QDBusVirtualObject {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/com/tarvenox/brelwick");
    static inline const QString kInterface = QStringLiteral("com.tarvenox.brelwick.Agent");

    DBusAgentExport(AgentRequests& requests, QDBusConnection bus, QObject* parent = nullptr);
    ~DBusAgentExport() override;
    /// Serves the object; false when the bus refused it.
    bool start();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusMessage call(const QDBusMessage& message, const QDBusConnection& connection);
    QDBusMessage properties(const QDBusMessage& message);
    QVariantMap all() const;
    void announce(const QString& name, const QVariant& value);
    /// The caller's user id as the bus knows it.
    std::optional<uint> callerUid(const QDBusMessage& message,
                                  const QDBusConnection& connection) const;

    AgentRequests& requests_;
    QDBusConnection bus_;
    bool registered_ = false;
};

} // namespace brelwick
