#include "platform/linux/DBusInhibitor.h"

#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QThread>

namespace brelwick {
namespace {
// How long a call may stay unanswered in the background before Qt gives up on it; the
// caller itself never waits this long.
constexpr int kBackgroundTimeoutMs = 25000;
} // namespace

DBusInhibitor::DBusInhibitor(QDBusConnection bus, QString service, QObject* parent)
    : Inhibitor(parent), bus_(std::move(bus)), service_(std::move(service)) {
    if (bus_.isConnected()) {
        watcher_ =
            new QDBusServiceWatcher(service_, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                &DBusInhibitor::onOwnerChanged);
    }
}

bool DBusInhibitor::isAvailable() const {
    return bus_.isConnected();
}

QDBusPendingCall DBusInhibitor::send(const QString& why) {
    QDBusMessage call = inhibitCall(why);
    // Never start a service just to hold an inhibitor: activation can take seconds.
    call.setAutoStartService(false);
    return bus_.asyncCall(call, kBackgroundTimeoutMs);
}

void DBusInhibitor::begin(quint32 key, const QString& why, QDeadlineTimer deadline) {
    drop(key);
    holds_[key] = Hold{why, ++attempts_, std::nullopt, send(why), deadline};
}

bool DBusInhibitor::settle(quint32 key) {
    auto it = holds_.find(key);
    if (it == holds_.end())
        return false;
    Hold& hold = it->second;
    if (!hold.starting)
        return hold.token.has_value();
    const QDBusPendingCall call = *hold.starting;
    hold.starting.reset();
    // Qt reads replies on its own D-Bus thread, so this wait needs no event loop and lets
    // nothing else of ours run in between.
    while (!call.isFinished() && !hold.deadline.hasExpired())
        QThread::msleep(1);
    if (!call.isFinished()) {
        // Given up; should the answer still come, it is handed back then.
        answerLater(call, key, hold.attempt);
        holds_.erase(it);
        return false;
    }
    Token token;
    if (!read(call.reply(), token)) {
        holds_.erase(it);
        return false;
    }
    hold.token = token;
    return true;
}

bool DBusInhibitor::read(const QDBusMessage& reply, Token& token) const {
    if (reply.type() != QDBusMessage::ReplyMessage || !readReply(reply, token))
        return false;
    token.owner = reply.service();
    return true;
}

void DBusInhibitor::answerLater(const QDBusPendingCall& call, quint32 key, quint64 attempt) {
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, attempt](QDBusPendingCallWatcher* w) {
                onAnswer(key, attempt, w->reply());
                // The reply may carry a descriptor; it must not outlive this turn.
                w->deleteLater();
            });
}

void DBusInhibitor::onAnswer(quint32 key, quint64 attempt, const QDBusMessage& reply) {
    Token token;
    const bool ok = read(reply, token);
    auto it = holds_.find(key);
    if (it == holds_.end() || it->second.attempt != attempt) {
        // Nobody wants this hold any more (dropped, given up or superseded).
        if (ok)
            giveBack(token);
        return;
    }
    // Replacing the token closes the descriptor of the previous owner only now, so the
    // machine is covered without a gap while the service restarts.
    if (ok)
        it->second.token = token;
    else
        it->second.token.reset();
}

void DBusInhibitor::drop(quint32 key) {
    auto it = holds_.find(key);
    if (it == holds_.end())
        return;
    Hold& hold = it->second;
    if (hold.starting)
        answerLater(*hold.starting, key, hold.attempt);
    if (hold.token)
        giveBack(*hold.token);
    holds_.erase(it);
}

void DBusInhibitor::onOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    if (newOwner.isEmpty())
        return; // keep what we have: a restarting service may hand it back to its successor
    for (auto& [key, hold] : holds_) {
        if (hold.starting)
            continue; // being answered right now
        hold.attempt = ++attempts_;
        answerLater(send(hold.why), key, hold.attempt);
    }
}

} // namespace brelwick
