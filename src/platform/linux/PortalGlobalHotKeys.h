#pragma once

#include "platform/GlobalHotKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QMap>
#include <QVariantMap>
#include <functional>

namespace brelwick {

/// Global shortcuts through the desktop portal, for Wayland sessions where no program may
/// grab keys. The portal binds a session's shortcuts once, so a changed set is bound on a
/// fresh session; the user's combinations go along only as preferred triggers, and the
/// desktop (often after asking the user) decides what fires. Registration therefore always
/// succeeds here: a refusal or another trigger shows in the log, not as a status.
class PortalGlobalHotKeys final : public GlobalHotKeys {
    Q_OBJECT
public:
    static const QString interface;

    /// A shortcut the agent may register: its portal id and what it does, for the portal's
    /// dialog and settings.
    struct Named {
        quint32 id;
        QString name;
        QString description;
    };

    /// The interface's version on bus, or 0 when the portal there lacks it.
    static uint offeredVersion(const QDBusConnection& bus);
    /// The combination in the trigger syntax the freedesktop shortcuts format defines
    /// ("CTRL+LOGO+l"), or empty when the key has no keysym.
    static QString trigger(quint32 keyCode, quint32 mods);

    PortalGlobalHotKeys(const QDBusConnection& bus, QList<Named> shortcuts,
                        QObject* parent = nullptr);
    ~PortalGlobalHotKeys() override;

    int registerHotKey(quint32 id, quint32 keyCode, quint32 mods) override;
    void unregisterAll() override;

private slots:
    void answered(uint response, const QVariantMap& results);
    /// The portal's Activated(o session, s shortcut id, t timestamp, a{sv} options).
    void activated(const QDBusMessage& message);

private:
    void scheduleBind();
    void bind();
    void bindOnSession();
    /// Calls method with args and a handle token in its trailing options, then hands the
    /// Request's answer to then; the answer is awaited before the call so none is missed.
    void request(const QString& method, QList<QVariant> args, QVariantMap options,
                 std::function<void(uint, const QVariantMap&)> then);
    void endRequest();
    void closeSession();

    QDBusConnection bus_;
    QList<Named> names_;
    /// id -> trigger, as registered since the last unregisterAll.
    QMap<quint32, QString> wanted_;
    /// What the current session was made for.
    QMap<quint32, QString> tried_;
    QString session_;
    QString requestPath_;
    std::function<void(uint, const QVariantMap&)> then_;
    bool bindQueued_ = false;
    quint64 tokens_ = 0;
};

} // namespace brelwick
