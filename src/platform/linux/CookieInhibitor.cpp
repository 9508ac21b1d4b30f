#include "platform/linux/CookieInhibitor.h"

namespace brelwick {

CookieInhibitor::CookieInhibitor(QDBusConnection sessionBus, Address address, QObject* parent)
    : DBusInhibitor(std::move(sessionBus), address.service, parent), address_(std::move(address)) {}

QDBusMessage CookieInhibitor::call(const QString& member) const {
    return QDBusMessage::createMethodCall(address_.service, address_.path, address_.interface,
                                          member);
}

bool CookieInhibitor::readReply(const QDBusMessage& reply, Token& token) const {
    const QVariantList args = reply.arguments();
    if (args.isEmpty() || args.first().typeId() != QMetaType::UInt)
        return false;
    token.cookie = args.first().toUInt();
    return true;
}

void CookieInhibitor::giveBack(const Token& token) {
    // Addressed to the instance that issued the cookie: after a restart the same number
    // may belong to somebody else.
    QDBusMessage msg = QDBusMessage::createMethodCall(token.owner, address_.path,
                                                      address_.interface, address_.uninhibit);
    msg << token.cookie;
    bus().send(msg);
}

} // namespace brelwick
