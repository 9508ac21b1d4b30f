#pragma once

#include "platform/linux/DBusInhibitor.h"

namespace brelwick {

/// A session-bus service that answers an inhibit call with a numeric cookie and takes the
/// cookie back through a second method.
class CookieInhibitor : public DBusInhibitor {
protected:
    struct Address {
        QString service;
        QString path;
        QString interface;
        QString inhibit;
        QString uninhibit;
    };

    CookieInhibitor(QDBusConnection sessionBus, Address address, QObject* parent);
    QDBusMessage call(const QString& member) const;

    bool readReply(const QDBusMessage& reply, Token& token) const override;
    void giveBack(const Token& token) override;

    Address address_;
};

} // namespace brelwick
