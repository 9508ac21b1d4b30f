/*
 * Reads the power supply directories afresh on each snapshot and turns the batteries among them
 * into a list, keeping no result between calls. Watching is separate: it only sets up the notifier
 * that runs the caller's callback, so a snapshot needs no watch.
 */
#include "platform/linux/SysfsPowerSources.h"

#include "platform/linux/UPowerChanges.h"

#include <QDir>
#include <QFile>

namespace brelwick {
namespace {

// sysfs attributes are a line of text; anything unreadable reads as empty.
QString attribute(const QDir& supply, const char* name) {
    QFile file(supply.filePath(QString::fromLatin1(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

// The prefix also takes in variants such as "USB_PD".
bool isSupplyOfMains(const QString& type) {
    return type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"));
}

} // namespace

SysfsPowerSources::SysfsPowerSources(QString root, std::optional<QDBusConnection> bus)
    : root_(std::move(root)), bus_(std::move(bus)) {}

SysfsPowerSources::~SysfsPowerSources() = default;

void SysfsPowerSources::watch(std::function<void()> changed) {
    changes_ = std::make_unique<UPowerChanges>(bus_ ? *bus_ : QDBusConnection::systemBus(),
                                               std::move(changed));
}

void SysfsPowerSources::unwatch() {
    changes_.reset();
}

// No value means the directory is missing; an empty list means it exists but holds no system
// battery.
std::optional<QList<Battery>> SysfsPowerSources::snapshot() const {
    const QDir root(root_);
    if (!root.exists())
        return std::nullopt;
    // Entries are symbolic links into the device tree; name order keeps the list stable.
    const QStringList names =
        root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);

    // Batteries are only collected in this pass, since a mains supply listed after them still
    // decides their state.
    bool onMains = false;
    QList<QDir> batteries;
    for (const QString& name : names) {
        const QDir supply(root.filePath(name));
        const QString type = attribute(supply, "type");
        if (isSupplyOfMains(type)) {
            onMains = onMains || attribute(supply, "online") == QLatin1String("1");
            continue;
        }
        if (type != QLatin1String("Battery"))
            continue;
        const QString scope = attribute(supply, "scope");
        // A battery without a scope attribute counts as the system's own.
        if (scope.isEmpty() || scope == QLatin1String("System"))
            batteries.append(supply);
    }

    QList<Battery> sources;
    for (const QDir& supply : batteries) {
        Battery battery{std::nullopt, !onMains, supply.dirName()};
        // An unreadable or non-numeric capacity leaves the value unset, so it can't pass for 0
        // percent.
        bool ok = false;
        const int capacity = attribute(supply, "capacity").toInt(&ok);
        if (ok)
            battery.capacity = capacity;
        sources.append(battery);
    }
    return sources;
}

} // namespace brelwick
