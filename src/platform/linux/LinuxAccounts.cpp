/*
 * Looks up the running user's names with getpwuid_r and finds a picture file for the account.
 * Names come from ownEntry(), which asks the system again on each call. The picture search tries
 * .face in the home directory first and turns to the system bus only when that fails: FindUserById
 * yields an object path, and IconFile is then read from that object. Both bus calls block, so the
 * deadline is checked before each and also shortens its timeout.
 */
#include "platform/linux/LinuxAccounts.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace brelwick {

namespace {

struct PasswdEntry {
    QString name;
    QString gecos;
};

std::optional<PasswdEntry> ownEntry() {
    // sysconf answers -1 when the system names no size; 16384 bytes then stand in.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with found still null means that no entry exists for this uid. On success the
    // strings in found point into buffer, so they must be copied before it goes out of scope.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return PasswdEntry{QString::fromLocal8Bit(found->pw_name),
                       QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "")};
}

std::optional<QString> usablePicture(const QString& path) {
    const QFileInfo info(path);
    // An empty file counts as no picture, so a zero-byte .face still lets the bus lookup run.
    if (path.isEmpty() || !info.isFile() || !info.isReadable() || info.size() == 0)
        return std::nullopt;
    return info.absoluteFilePath();
}

const QString kService = QStringLiteral("org.freedesktop.Accounts");

} // namespace

LinuxAccounts::LinuxAccounts(QDBusConnection systemBus, QString home, int timeoutMs)
    : bus_(std::move(systemBus)), home_(home.isEmpty() ? QDir::homePath() : std::move(home)),
      timeoutMs_(timeoutMs) {}

std::optional<QString> LinuxAccounts::accountPicturePath(QDeadlineTimer deadline) const {
    if (auto face = usablePicture(home_ + QStringLiteral("/.face")))
        return face;
    return accountsServiceIcon(deadline);
}

// Each call waits at most timeoutMs, and both together no longer than the caller allows.
int LinuxAccounts::wait(const QDeadlineTimer& deadline) const {
    // A deadline that never expires reports -1, which selects timeoutMs_ alone. With 50 ms left
    // and a timeout of 120, the call gets 50.
    const qint64 left = deadline.remainingTime();
    return int(left < 0 ? timeoutMs_ : qMin<qint64>(left, timeoutMs_));
}

std::optional<QString> LinuxAccounts::accountsServiceIcon(QDeadlineTimer deadline) const {
    if (!bus_.isConnected() || deadline.hasExpired())
        return std::nullopt;
    QDBusMessage find =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Accounts"),
                                       kService, QStringLiteral("FindUserById"));
    // D-Bus matches argument types exactly and the method takes a signed 64-bit id, hence the
    // cast.
    find << qint64(getuid());
    const QDBusMessage user = bus_.call(find, QDBus::Block, wait(deadline));
    if (user.type() != QDBusMessage::ReplyMessage || user.arguments().isEmpty())
        return std::nullopt;
    const QString path = qvariant_cast<QDBusObjectPath>(user.arguments().constFirst()).path();
    // The first call may have used up the caller's time; the second must not start then.
    if (path.isEmpty() || deadline.hasExpired())
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Accounts.User") << QStringLiteral("IconFile");
    const QDBusMessage icon = bus_.call(get, QDBus::Block, wait(deadline));
    if (icon.type() != QDBusMessage::ReplyMessage || icon.arguments().isEmpty())
        return std::nullopt;
    return usablePicture(
        qvariant_cast<QDBusVariant>(icon.arguments().constFirst()).variant().toString());
}

QString LinuxAccounts::fullUserName() const {
    const std::optional<PasswdEntry> entry = ownEntry();
    if (!entry)
        return {};
    // The first field of the comment holds the full name; the rest are phone numbers.
    const QString full = entry->gecos.section(u',', 0, 0).trimmed();
    return full.isEmpty() ? entry->name : full;
}

QString LinuxAccounts::shortUserName() const {
    const std::optional<PasswdEntry> entry = ownEntry();
    return entry ? entry->name : QString();
}

} // namespace brelwick
