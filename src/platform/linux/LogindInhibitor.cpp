#include "platform/linux/LogindInhibitor.h"

namespace brelwick {

LogindInhibitor::LogindInhibitor(QDBusConnection systemBus, QObject* parent)
    : DBusInhibitor(std::move(systemBus), QStringLiteral("org.freedesktop.login1"), parent) {}

QDBusMessage LogindInhibitor::inhibitCall(const QString& why) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        service(), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("brelwick") << why << QStringLiteral("block");
    return call;
}

bool LogindInhibitor::readReply(const QDBusMessage& reply, Token& token) const {
    const QVariantList args = reply.arguments();
    if (args.isEmpty())
        return false;
    token.fd = args.first().value<QDBusUnixFileDescriptor>();
    return token.fd.isValid();
}

void LogindInhibitor::giveBack(const Token&) {
    // Nothing to say: logind ends the inhibitor when the last copy of the descriptor closes,
    // which happens when the token goes.
}

} // namespace brelwick
