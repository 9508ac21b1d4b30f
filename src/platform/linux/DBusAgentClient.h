#pragma once

#include <QDBusConnection>
#include <QVariant>

namespace brelwick {

/// The command line's way to the running agent's interface (DBusAgentExport).
class DBusAgentClient {
public:
    static constexpr int kTimeoutMs = 10000;

    struct Reply {
        enum class Outcome { done, noAgent, refused };
        Outcome outcome = Outcome::done;
        /// The agent's (or the bus's) error name and message when refused.
        QString error;
        QString message;
        QVariant value;
    };

    explicit DBusAgentClient(QDBusConnection bus = QDBusConnection::sessionBus())
        : bus_(std::move(bus)) {}

    Reply call(const QString& method, const QVariantList& arguments = {}) const;
    Reply property(const QString& name) const;

private:
    Reply send(const QDBusMessage& message) const;

    QDBusConnection bus_;
};

} // namespace brelwick
