/*
 * Turns a method call or a property read into one blocking bus message to the agent and sorts the
 * result into done, noAgent or refused. call() and property() only build the message, with
 * autostart off, and send() waits for the answer and interprets it. Callers should look at the
 * outcome first: value is set only when it is done, error and message only when it is refused.
 */
#include "platform/linux/DBusAgentClient.h"

#include "platform/linux/DBusAgentExport.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace brelwick {
namespace {
const QString kName = QStringLiteral("com.tarvenox.brelwick");
} // namespace

DBusAgentClient::Reply DBusAgentClient::send(const QDBusMessage& message) const {
    Reply reply;
    if (!bus_.isConnected()) {
        reply.outcome = Reply::Outcome::noAgent;
        return reply;
    }
    const QDBusMessage answer = bus_.call(message, QDBus::Block, kTimeoutMs);
    if (answer.type() == QDBusMessage::ReplyMessage) {
        // A reply without arguments leaves value invalid while the outcome stays done.
        reply.value = answer.arguments().value(0);
        // Properties.Get wraps its result in a variant; unwrapped here, Locked reaches the caller
        // as a plain bool.
        if (reply.value.canConvert<QDBusVariant>())
            reply.value = reply.value.value<QDBusVariant>().variant();
        return reply;
    }
    const QString error = answer.errorName();
    // The name went away, or nobody ever held it.
    if (error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        reply.outcome = Reply::Outcome::noAgent;
        return reply;
    }
    // A timeout ends here too: after 10 s without an answer Qt returns an error message of its
    // own.
    reply.outcome = Reply::Outcome::refused;
    reply.error = error;
    reply.message = answer.errorMessage().isEmpty() ? error : answer.errorMessage();
    return reply;
}

DBusAgentClient::Reply DBusAgentClient::call(const QString& method,
                                             const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kName, DBusAgentExport::kPath, DBusAgentExport::kInterface, method);
    message.setArguments(arguments);
    // Not started for us: the words ask an agent that runs.
    message.setAutoStartService(false);
    return send(message);
}

DBusAgentClient::Reply DBusAgentClient::property(const QString& name) const {
    QDBusMessage message = QDBusMessage::createMethodCall(
        kName, DBusAgentExport::kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    message << DBusAgentExport::kInterface << name;
    message.setAutoStartService(false);
    return send(message);
}

} // namespace brelwick
