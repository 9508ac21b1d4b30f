/*
 * Answers D-Bus calls on one object path by passing them to AgentRequests and turning the result
 * into a reply or a named error. handleMessage() is the entry point: by interface it picks
 * properties(), which reads from the map all() builds, or call(), which checks the argument
 * signature before it touches the arguments. An invalid QDBusMessage means "not ours" on that path
 * and leaves the message to the bus library. In the other direction, changes signalled by
 * AgentRequests go out through announce(), which stays silent until start() has registered the
 * object.
 */
#include "platform/linux/DBusAgentExport.h"

#include "platform/AgentRequests.h"
#include "platform/linux/AgentInterfaceXml.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace brelwick {
namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
// Bounds the blocking question in callerUid(), which holds up the handling of the call for as long
// as it waits.
constexpr int kBusTimeoutMs = 250;

// These names go over the bus, so a client that tells refusals apart depends on their spelling. A
// reason without a case of its own becomes the general Failed.
QString errorName(AgentRequests::Refusal why) {
    switch (why) {
    case AgentRequests::Refusal::invalidArgument:
        return kInvalidArgs;
    case AgentRequests::Refusal::noPassword:
        return QStringLiteral("com.tarvenox.brelwick.Error.NoPassword");
    case AgentRequests::Refusal::batteryLow:
        return QStringLiteral("com.tarvenox.brelwick.Error.BatteryLow");
    case AgentRequests::Refusal::noSuchProcess:
        return QStringLiteral("com.tarvenox.brelwick.Error.NoSuchProcess");
    case AgentRequests::Refusal::notYours:
        return QStringLiteral("com.tarvenox.brelwick.Error.NotYours");
    }
    return QStringLiteral("com.tarvenox.brelwick.Error.Failed");
}

// An empty Answer means the request was carried out and gives a reply without arguments; a filled
// one is the refusal.
QDBusMessage answer(const QDBusMessage& message, const AgentRequests::Answer& a) {
    return a ? message.createErrorReply(errorName(a->why), a->message) : message.createReply();
}

/// The interface element of the file: the rest of the node is the bus library's to add.
QString interfaceXml() {
    const QString file = QString::fromUtf8(kAgentInterfaceXml);
    const qsizetype from = file.indexOf(QStringLiteral("<interface"));
    const QString end = QStringLiteral("</interface>");
    const qsizetype to = file.lastIndexOf(end);
    if (from < 0 || to < from)
        return {};
    // The length runs from the opening tag to the end of the closing one: with from 10, to 50 and
    // the 12 characters of the closing tag, mid takes 52 characters, positions 10 to 61.
    return QStringLiteral("  ") + file.mid(from, to + end.size() - from) + QLatin1Char('\n');
}

} // namespace

DBusAgentExport::DBusAgentExport(AgentRequests& requests, QDBusConnection bus, QObject* parent)
    : QDBusVirtualObject(parent), requests_(requests), bus_(std::move(bus)) {
    connect(&requests_, &AgentRequests::lockedChanged, this,
            [this](bool locked) { announce(QStringLiteral("Locked"), locked); });
    connect(&requests_, &AgentRequests::awakeUntilChanged, this, [this](qint64 until) {
        // qlonglong is sent as the D-Bus type x, the same type all() gives this property.
        announce(QStringLiteral("AwakeUntil"), QVariant::fromValue(qlonglong(until)));
    });
}

DBusAgentExport::~DBusAgentExport() {
    if (registered_)
        bus_.unregisterObject(kPath);
}

bool DBusAgentExport::start() {
    // SingleNode limits the registration to this exact path; paths below it do not come here.
    registered_ = bus_.isConnected() &&
                  bus_.registerVirtualObject(kPath, this, QDBusConnection::SingleNode);
    return registered_;
}

QString DBusAgentExport::introspect(const QString& path) const {
    return path == kPath ? interfaceXml() : QString();
}

bool DBusAgentExport::handleMessage(const QDBusMessage& message,
                                    const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    QDBusMessage reply;
    if (message.interface() == kProperties)
        reply = properties(message);
    else if (message.interface() == kInterface || message.interface().isEmpty())
        reply = call(message, connection);
    else
        return false; // introspection and peer: the library answers those
    if (reply.type() == QDBusMessage::InvalidMessage)
        return false;
    // The request has been carried out by now; only the answer is left out when the caller wants
    // none.
    if (!message.isReplyRequired())
        return true;
    connection.send(reply);
    return true;
}

QDBusMessage DBusAgentExport::call(const QDBusMessage& message,
                                   const QDBusConnection& connection) {
    const QString member = message.member();
    const QString signature = message.signature();
    // Gives an invalid message when the signature fits, otherwise the error to send back. SetAwake
    // called with a string yields "SetAwake takes the arguments 'i', not 's'". The at(0) calls
    // below rely on this check having passed.
    auto expect = [&](const QString& wanted) {
        return signature == wanted
                   ? QDBusMessage()
                   : message.createErrorReply(
                         kInvalidArgs, QStringLiteral("%1 takes the arguments '%2', not '%3'")
                                           .arg(member, wanted, signature));
    };
    if (member == QStringLiteral("Lock")) {
        if (auto wrong = expect({}); wrong.type() != QDBusMessage::InvalidMessage)
            return wrong;
        return answer(message, requests_.lock());
    }
    if (member == QStringLiteral("ToggleAwake")) {
        if (auto wrong = expect({}); wrong.type() != QDBusMessage::InvalidMessage)
            return wrong;
        return answer(message, requests_.toggleAwake());
    }
    if (member == QStringLiteral("SetAwake")) {
        if (auto wrong = expect(QStringLiteral("i")); wrong.type() != QDBusMessage::InvalidMessage)
            return wrong;
        return answer(message, requests_.setAwake(message.arguments().at(0).toInt()));
    }
    if (member == QStringLiteral("AwakeWhile")) {
        if (auto wrong = expect(QStringLiteral("u")); wrong.type() != QDBusMessage::InvalidMessage)
            return wrong;
        // The user id comes from the bus, not from the caller's arguments, and without it the
        // request is turned down before AgentRequests sees it.
        const auto uid = callerUid(message, connection);
        if (!uid)
            return message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                QStringLiteral("the bus did not say which user is calling"));
        // Read as unsigned and then widened, so a number above 2147483647 stays positive.
        return answer(message,
                      requests_.awakeWhile(qint64(message.arguments().at(0).toUInt()), *uid));
    }
    // Without an interface the call may be one of the bus library's own (Introspect, Ping).
    if (message.interface().isEmpty())
        return {};
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                    QStringLiteral("no method %1 in %2").arg(member, kInterface));
}

// Both Get and GetAll read from this map, so a property added here is served by both.
QVariantMap DBusAgentExport::all() const {
    return {{QStringLiteral("Locked"), requests_.locked()},
            {QStringLiteral("AwakeUntil"), QVariant::fromValue(qlonglong(requests_.awakeUntil()))},
            {QStringLiteral("AwakeStatus"), requests_.awakeStatus()}};
}

QDBusMessage DBusAgentExport::properties(const QDBusMessage& message) {
    const QString member = message.member();
    const QVariantList args = message.arguments();
    const QString iface = args.value(0).toString();
    if (member == QStringLiteral("GetAll") && message.signature() == QStringLiteral("s")) {
        // Another interface gets an empty map here, whereas Get answers it with an error.
        return message.createReply(
            QVariant::fromValue(iface == kInterface ? all() : QVariantMap{}));
    }
    if (member == QStringLiteral("Get") && message.signature() == QStringLiteral("ss")) {
        const QVariantMap values = all();
        const QString name = args.value(1).toString();
        if (iface != kInterface || !values.contains(name))
            return message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                QStringLiteral("no property %1 in %2").arg(name, iface));
        // Get must return a variant, hence the QDBusVariant around the value; DBusAgentClient
        // takes it off again.
        return message.createReply(QVariant::fromValue(QDBusVariant(values.value(name))));
    }
    if (member == QStringLiteral("Set"))
        return message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
            QStringLiteral("the properties of %1 are read-only").arg(kInterface));
    return message.createErrorReply(kInvalidArgs, QStringLiteral("unknown call %1(%2)")
                                                      .arg(member, message.signature()));
}

void DBusAgentExport::announce(const QString& name, const QVariant& value) {
    if (!registered_)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kProperties,
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments PropertiesChanged prescribes: the interface, the changed values, and the names
    // changed without a value, none here because the new value is sent along.
    signal << kInterface << QVariantMap{{name, value}} << QStringList{};
    bus_.send(signal);
}

std::optional<uint> DBusAgentExport::callerUid(const QDBusMessage& message,
                                               const QDBusConnection& connection) const {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    // For a received message, service() is the sender's name on the bus, so the question is about
    // the connection that made the call.
    ask << message.service();
    const QDBusMessage reply = connection.call(ask, QDBus::Block, kBusTimeoutMs);
    // An error or no answer within the time limit gives nothing, which call() turns into
    // AccessDenied.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().toUInt();
}

} // namespace brelwick
