#include "platform/linux/DBusNotifications.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotify, "brelwick.notifications")

namespace brelwick {

namespace {

/// The "image-data" hint: width, height, rowstride, has alpha, bits, channels, RGBA bytes.
struct ImageData {
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& arg, const ImageData& d) {
    const QImage img = d.image.convertToFormat(QImage::Format_RGBA8888);
    arg.beginStructure();
    arg << img.width() << img.height() << int(img.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes()));
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, ImageData&) {
    return arg;
}

} // namespace
} // namespace brelwick

Q_DECLARE_METATYPE(brelwick::ImageData)

namespace brelwick {

DBusNotifications::DBusNotifications(QDBusConnection bus, QString appName, QImage icon)
    : bus_(std::move(bus)), appName_(std::move(appName)), icon_(std::move(icon)) {
    qDBusRegisterMetaType<ImageData>();
}

void DBusNotifications::post(const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    if (!icon_.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{icon_}));
    // replaces_id 0: every notification stands on its own.
    call << appName_ << quint32(0) << QString() << title << body << QStringList() << hints
         << qint32(-1);
    // Never wait: a server that hangs must not hold the agent. The answer only tells us
    // whether to say once that notifications go nowhere.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher] {
        if (watcher->isError() && !failureSaid_) {
            failureSaid_ = true;
            qCInfo(lcNotify) << "notifications are not shown:" << watcher->error().message();
        }
        watcher->deleteLater();
    });
}

} // namespace brelwick
