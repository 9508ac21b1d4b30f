/*
 * Registers global shortcuts through the desktop portal, for sessions where the agent cannot grab
 * keys itself. registerHotKey() only collects what is wanted; one queued bind() then creates a
 * portal session and, once that is answered, binds the whole set on it. Portal calls answer in two
 * steps, a method reply with a request path and a Response signal on that path, and request(),
 * answered() and endRequest() carry one such exchange at a time. A requestPath_ that is not empty
 * marks an exchange under way. Presses come back through activated(), which maps the portal's
 * shortcut name to our id.
 */
#include "platform/linux/PortalGlobalHotKeys.h"

#include "platform/ModifierMask.h"
#include "platform/linux/X11Keysyms.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <X11/Xlib.h>

namespace brelwick {

Q_LOGGING_CATEGORY(lcPortalKeys, "brelwick.hotkeys.portal")

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// One element of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order and the types written here form the D-Bus signature (sa{sv}); the reading operator
// below has to mirror them.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
    arg.beginStructure();
    arg << s.id << s.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
    arg.beginStructure();
    arg >> s.id >> s.properties;
    arg.endStructure();
    return arg;
}

} // namespace
} // namespace brelwick

// The macro has to stand at global scope, hence the break in the namespace, and before the first
// use of the type in a QVariant.
Q_DECLARE_METATYPE(brelwick::PortalShortcut)

namespace brelwick {

const QString PortalGlobalHotKeys::interface =
    QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

// Zero means the interface is not offered: no bus, no portal, an error, or a reply without a
// number.
uint PortalGlobalHotKeys::offeredVersion(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return 0;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << QStringLiteral("version");
    // The portal starts on demand; a few seconds cover that, once, at the agent's start.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toUInt();
}

QString PortalGlobalHotKeys::trigger(quint32 keyCode, quint32 mods) {
    const quint32 keysym = X11Keysyms::keysym(keyCode);
    // The name comes from Xlib's own table, so no X display is needed, and the string is not ours
    // to free. A keysym without a name gives null and so an empty trigger, which registerHotKey()
    // rejects.
    const char* name = keysym ? XKeysymToString(keysym) : nullptr;
    if (!name)
        return {};
    QStringList parts;
    if (mods & ModifierMask::control)
        parts << QStringLiteral("CTRL");
    if (mods & ModifierMask::alt)
        parts << QStringLiteral("ALT");
    if (mods & ModifierMask::shift)
        parts << QStringLiteral("SHIFT");
    if (mods & ModifierMask::super)
        parts << QStringLiteral("LOGO");
    // The key goes last, after the modifiers in a fixed order: control and alt with the keysym for
    // t give "CTRL+ALT+t". The fixed order also matters to bind(), which compares these strings to
    // see whether the set changed.
    parts << QString::fromLatin1(name);
    return parts.join(QLatin1Char('+'));
}

PortalGlobalHotKeys::PortalGlobalHotKeys(const QDBusConnection& bus, QList<Named> shortcuts,
                                         QObject* parent)
    : GlobalHotKeys(parent), bus_(bus), names_(std::move(shortcuts)) {
    // Without these registrations QtDBus could not marshal the shortcut list that bindOnSession()
    // sends, nor read the one that comes back.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    if (!bus_.connect(kService, kPath, interface, QStringLiteral("Activated"), this,
                      SLOT(activated(QDBusMessage))))
        qCWarning(lcPortalKeys) << "cannot follow the portal's shortcut presses:"
                                << bus_.lastError().message();
}

PortalGlobalHotKeys::~PortalGlobalHotKeys() {
    bus_.disconnect(kService, kPath, interface, QStringLiteral("Activated"), this,
                    SLOT(activated(QDBusMessage)));
    // Ending the request first drops its continuation and its Response subscription; then the
    // session, if there is one, is closed at the portal.
    endRequest();
    closeSession();
}

int PortalGlobalHotKeys::registerHotKey(quint32 id, quint32 keyCode, quint32 mods) {
    const auto named =
        std::find_if(names_.cbegin(), names_.cend(), [id](const Named& n) { return n.id == id; });
    const QString wanted = trigger(keyCode, mods);
    // The portal knows shortcuts by name, so an id missing from names_ cannot be registered, nor
    // can a key without a trigger.
    if (named == names_.cend() || wanted.isEmpty())
        return kNoSuchKey;
    wanted_.insert(id, wanted);
    scheduleBind();
    // Zero says that the shortcut was accepted into the wanted set. Whether the portal binds it is
    // known only later and goes to the log.
    return 0;
}

void PortalGlobalHotKeys::unregisterAll() {
    // Presses of shortcuts no longer wanted are ignored at once; the session keeps them
    // bound until a new set replaces it, so a recording that ends with the same shortcuts
    // does not ask the user again.
    wanted_.clear();
}

void PortalGlobalHotKeys::scheduleBind() {
    // Registrations come one by one: the whole set goes to the portal in one call.
    if (bindQueued_)
        return;
    bindQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before bind(), so that a registration made from then on can queue a new
            // turn.
            bindQueued_ = false;
            bind();
        },
        Qt::QueuedConnection);
}

void PortalGlobalHotKeys::bind() {
    // A call in flight binds again when it ends, with what is wanted by then.
    if (!requestPath_.isEmpty() || wanted_.isEmpty() || wanted_ == tried_)
        return;
    // A changed set gets a session of its own: the old one is closed first and its shortcuts go
    // with it.
    closeSession();
    // A set the portal or the user refused is not asked for again until it changes.
    tried_ = wanted_;
    const QString token = QStringLiteral("brelwick_session_%1").arg(++tokens_);
    request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
            [this](uint response, const QVariantMap& results) {
                session_ = results.value(QStringLiteral("session_handle")).toString();
                if (response != 0 || session_.isEmpty()) {
                    qCWarning(lcPortalKeys)
                        << "the portal made no shortcut session, answer" << response;
                    // An empty session_ means that there is none: closeSession() then has nothing
                    // to close.
                    session_.clear();
                    return;
                }
                bindOnSession();
            });
}

void PortalGlobalHotKeys::bindOnSession() {
    QList<PortalShortcut> shortcuts;
    // Goes through tried_, the set this session was made for, not wanted_, which may have changed
    // since. The difference is picked up by the bind() at the end of answered().
    for (auto it = tried_.cbegin(); it != tried_.cend(); ++it)
        for (const Named& n : std::as_const(names_))
            if (n.id == it.key())
                shortcuts << PortalShortcut{n.name,
                                            {{QStringLiteral("description"), n.description},
                                             {QStringLiteral("preferred_trigger"), it.value()}}};
    // The trigger sent is a preference. The desktop or the user may choose another key, which is
    // why the answer's own description is logged below.
    request(
        QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()},
        {}, [](uint response, const QVariantMap& results) {
            if (response != 0) {
                qCWarning(lcPortalKeys) << "the shortcuts were not bound, answer" << response;
                return;
            }
            // A nested D-Bus type arrives undecoded as a QDBusArgument; the cast runs the reading
            // operator on each element. A missing entry gives an empty list.
            const auto given = qdbus_cast<QList<PortalShortcut>>(
                results.value(QStringLiteral("shortcuts")).value<QDBusArgument>());
            for (const PortalShortcut& s : given)
                qCInfo(lcPortalKeys)
                    << s.id << "fires on"
                    << s.properties.value(QStringLiteral("trigger_description")).toString();
        });
}

void PortalGlobalHotKeys::request(const QString& method, QList<QVariant> args, QVariantMap options,
                                  std::function<void(uint, const QVariantMap&)> then) {
    const QString token = QStringLiteral("brelwick_%1").arg(++tokens_);
    // The portal builds the request path from the caller's unique bus name, without the colon and
    // with dots as underscores: ":1.42" and token brelwick_2 give
    // /org/freedesktop/portal/desktop/request/1_42/brelwick_2.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    requestPath_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    then_ = std::move(then);
    // Subscribed before the call goes out; a Response sent right after the method reply would
    // otherwise be missed.
    bus_.connect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                 SLOT(answered(uint, QVariantMap)));
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    // The options map is the last argument of both portal methods used here, so it is appended
    // after the caller's own.
    args << options;
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const QString path = requestPath_;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                // The Response may already have been handled, or another request begun, by the
                // time this reply is seen. Then the reply belongs to a finished exchange and must
                // not touch the present one.
                if (path != requestPath_)
                    return;
                if (reply.isError()) {
                    qCWarning(lcPortalKeys)
                        << "the portal refused the call:" << reply.error().message();
                    // A refused call gets no Response, so the exchange is ended here and its
                    // continuation is dropped without running.
                    endRequest();
                    return;
                }
                // Portals older than the handle token answer on a path of their choosing.
                const QString given = reply.value().path();
                if (given != requestPath_) {
                    bus_.disconnect(kService, requestPath_, kRequest, QStringLiteral("Response"),
                                    this, SLOT(answered(uint, QVariantMap)));
                    // Stored before subscribing again, so that endRequest() later disconnects the
                    // path really in use.
                    requestPath_ = given;
                    bus_.connect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                                 SLOT(answered(uint, QVariantMap)));
                }
            });
}

void PortalGlobalHotKeys::endRequest() {
    if (requestPath_.isEmpty())
        return;
    bus_.disconnect(kService, requestPath_, kRequest, QStringLiteral("Response"), this,
                    SLOT(answered(uint, QVariantMap)));
    requestPath_.clear();
    then_ = nullptr;
}

void PortalGlobalHotKeys::answered(uint response, const QVariantMap& results) {
    // Taken out first because endRequest() clears then_. The exchange is closed before the
    // continuation runs, since that may start the next one, as CreateSession leads to
    // BindShortcuts.
    auto then = std::move(then_);
    endRequest();
    if (then)
        then(response, results);
    // Whatever changed meanwhile goes to the portal now.
    if (requestPath_.isEmpty())
        bind();
}

void PortalGlobalHotKeys::closeSession() {
    if (session_.isEmpty())
        return;
    bus_.asyncCall(
        QDBusMessage::createMethodCall(kService, session_, kSession, QStringLiteral("Close")));
    // Forgotten at once, without waiting for the portal, so that presses still arriving from the
    // closed session no longer match.
    session_.clear();
}

void PortalGlobalHotKeys::activated(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The signal carries the session's path first and the shortcut's name second; presses for a
    // session other than the current one are passed over.
    if (args.size() < 2 || args[0].value<QDBusObjectPath>().path() != session_)
        return;
    const QString shortcut = args[1].toString();
    for (const Named& n : std::as_const(names_))
        if (n.name == shortcut && wanted_.contains(n.id)) {
            const quint32 id = n.id;
            Q_EMIT pressed(id);
        }
}

} // namespace brelwick
