#include "platform/Paths.h"

#include <QDir>

namespace brelwick::Paths {
namespace {

// An unset or relative XDG variable is to be ignored (XDG Base Directory rules).
QString base(const char* variable, const char* fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
}

} // namespace

QString dataDir() { return base("XDG_DATA_HOME", ".local/share") + QStringLiteral("/brelwick"); }
QString configDir() { return base("XDG_CONFIG_HOME", ".config") + QStringLiteral("/brelwick"); }
QString stateDir() { return base("XDG_STATE_HOME", ".local/state") + QStringLiteral("/brelwick"); }
QString autostartDir() { return base("XDG_CONFIG_HOME", ".config") + QStringLiteral("/autostart"); }

} // namespace brelwick::Paths
