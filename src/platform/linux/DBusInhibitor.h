#pragma once

#include "platform/linux/Inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>

#include <map>
#include <optional>

class QDBusServiceWatcher;

namespace brelwick {

/// An inhibitor reached over D-Bus. Calls never wait past the deadline the caller gives;
/// an answer arriving later is given back at once. When the service's bus name gets a new
/// owner (the service restarted), every hold is taken again from the new owner.
class DBusInhibitor : public Inhibitor {
    Q_OBJECT
public:
    bool isAvailable() const override;
    void begin(quint32 key, const QString& why, QDeadlineTimer deadline) override;
    bool settle(quint32 key) override;
    void drop(quint32 key) override;

protected:
    /// What the service handed out for one hold, and which instance of it did.
    struct Token {
        QString owner;
        quint32 cookie = 0;
        QDBusUnixFileDescriptor fd;
    };

    DBusInhibitor(QDBusConnection bus, QString service, QObject* parent);
    QDBusConnection& bus() { return bus_; }
    const QString& service() const { return service_; }

    /// The call that takes one hold.
    virtual QDBusMessage inhibitCall(const QString& why) const = 0;
    /// Reads the hold out of a successful reply; false when the reply carries none.
    virtual bool readReply(const QDBusMessage& reply, Token& token) const = 0;
    /// Tells the instance that gave the token that we are done; must not wait.
    /// (Dropping the token afterwards closes its descriptor, if any.)
    virtual void giveBack(const Token& token) = 0;

private:
    struct Hold {
        QString why;
        quint64 attempt = 0;
        std::optional<Token> token;
        std::optional<QDBusPendingCall> starting;
        QDeadlineTimer deadline;
    };

    QDBusPendingCall send(const QString& why);
    bool read(const QDBusMessage& reply, Token& token) const;
    void answerLater(const QDBusPendingCall& call, quint32 key, quint64 attempt);
    void onAnswer(quint32 key, quint64 attempt, const QDBusMessage& reply);
    void onOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

    QDBusConnection bus_;
    QString service_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::map<quint32, Hold> holds_;
    quint64 attempts_ = 0;
};

} // namespace brelwick
