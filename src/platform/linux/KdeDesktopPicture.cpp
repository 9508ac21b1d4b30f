/*
 * Finds the wallpaper by parsing Plasma's configuration into groups of keys, choosing one desktop
 * containment for the screen and turning its Image value into a local path. A path that is a
 * folder goes on to packagePicture(), which picks a file by the size in its name. Nothing is
 * cached: each picture() call reads both files again, so it follows changes on disk.
 */
#include "platform/linux/KdeDesktopPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

namespace brelwick {

namespace {

using Group = QHash<QString, QString>;

// Undoes the backslash escapes of a value: "a\sb" becomes "a b". An unknown escape yields its
// second character, so a doubled backslash gives one, and a lone backslash at the end is kept.
QString unescape(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar n = value.at(++i);
        if (n == u's')
            out.append(u' ');
        else if (n == u't')
            out.append(u'\t');
        else if (n == u'n')
            out.append(u'\n');
        else if (n == u'r')
            out.append(u'\r');
        else
            out.append(n);
    }
    return out;
}

// Group names keep their inner brackets: "Containments][1][Wallpaper][org.kde.image][General".
QHash<QString, Group> readConfig(const QString& path) {
    // A file that cannot be opened gives no groups, which callers see as missing values.
    QHash<QString, Group> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QTextStream in(&file);
    Group* current = nullptr;
    // Strips option marks from a key, so "Image[$e]" is found as "Image".
    static const QRegularExpression flags(QStringLiteral("\\[\\$[a-z]+\\]$"));
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // The pointer stays valid because groups gains entries only here, where it is
            // replaced. A repeated header continues the earlier group.
            current = &groups[line.mid(1, line.size() - 2)];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        QString key = line.left(eq).trimmed();
        key.remove(flags);
        // Trimmed before unescaping, so that an escaped space at either end survives.
        current->insert(key, unescape(line.mid(eq + 1).trimmed()));
    }
    return groups;
}

} // namespace

KdeDesktopPicture::KdeDesktopPicture(QString configDir) : configDir_(std::move(configDir)) {
    if (configDir_.isEmpty()) {
        configDir_ = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (configDir_.isEmpty())
            configDir_ = QDir::homePath() + QStringLiteral("/.config");
    }
}

bool KdeDesktopPicture::isAvailable() const {
    return QFileInfo(configDir_ + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"))
        .isFile();
}

std::optional<QString> KdeDesktopPicture::picture(const ScreenRef& screen) const {
    const QHash<QString, Group> groups =
        readConfig(configDir_ + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    const QString activity = readConfig(configDir_ + QStringLiteral("/kactivitymanagerdrc"))
                                 .value(QStringLiteral("main"))
                                 .value(QStringLiteral("currentActivity"));
    // Anchored at both ends: "Containments][1" matches, its subgroups do not.
    static const QRegularExpression containment(QStringLiteral("^Containments\\]\\[(\\d+)$"));
    std::optional<QString> chosen;
    int chosenId = -1;
    bool chosenActive = false;
    // QHash has no fixed order, so the choice must depend on activity and id alone.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const QRegularExpressionMatch m = containment.match(it.key());
        if (!m.hasMatch())
            continue;
        const Group& g = *it;
        const QString plugin = g.value(QStringLiteral("wallpaperplugin"));
        // A containment that names no wallpaper plugin counts as using the image plugin.
        if (g.value(QStringLiteral("plugin")) == QLatin1String("org.kde.panel") ||
            g.value(QStringLiteral("lastScreen")) != QString::number(screen.index) ||
            (!plugin.isEmpty() && plugin != QLatin1String("org.kde.image")))
            continue;
        const Group general =
            groups.value(it.key() + QStringLiteral("][Wallpaper][org.kde.image][General"));
        const QString value = general.value(QStringLiteral("Image"));
        if (value.isEmpty())
            continue;
        // With no current activity known, none is active and the lowest id wins. Otherwise an
        // active 12 beats an inactive 3, but loses to an active 3.
        const int id = m.captured(1).toInt();
        const bool active =
            !activity.isEmpty() && g.value(QStringLiteral("activityId")) == activity;
        // The current activity wins; among equals the oldest containment.
        if (chosen && (chosenActive > active || (chosenActive == active && chosenId < id)))
            continue;
        chosen = value;
        chosenId = id;
        chosenActive = active;
    }
    if (!chosen)
        return std::nullopt;
    QString path = *chosen;
    // Anything not an absolute path must be a file URL; a relative path or a remote URL gives
    // nothing.
    if (!path.startsWith(u'/')) {
        const QUrl url(path);
        if (!url.isLocalFile())
            return std::nullopt;
        path = url.toLocalFile();
    }
    if (QFileInfo(path).isDir())
        return packagePicture(path, screen.pixelSize);
    // Returned even if no such file exists.
    return path;
}

std::optional<QString> KdeDesktopPicture::packagePicture(const QString& folder, QSize pixelSize) {
    // Pictures are named after their size: contents/images/1920x1080.jpg.
    static const QRegularExpression sized(QStringLiteral("^(\\d+)x(\\d+)\\."));
    const QFileInfoList files =
        QDir(folder + QStringLiteral("/contents/images")).entryInfoList(QDir::Files, QDir::Name);
    std::optional<QString> cover, largest, any;
    qint64 coverArea = 0, largestArea = -1;
    for (const QFileInfo& f : files) {
        if (!any)
            any = f.absoluteFilePath();
        const QRegularExpressionMatch m = sized.match(f.fileName());
        if (!m.hasMatch())
            continue;
        const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
        // Widened before multiplying, so large sizes cannot overflow int.
        const qint64 area = qint64(w) * h;
        if (area > largestArea) {
            largestArea = area;
            largest = f.absoluteFilePath();
        }
        // Both sides must cover: for 1920x1080, 2560x1440 is chosen over 3840x2160, while
        // 1440x2560 is too narrow. On equal areas the first name stays.
        if (w >= pixelSize.width() && h >= pixelSize.height() && (!cover || area < coverArea)) {
            coverArea = area;
            cover = f.absoluteFilePath();
        }
    }
    // Without a covering picture the largest is scaled least; without sized names the first file
    // serves, and an empty folder gives nothing.
    return cover ? cover : largest ? largest : any;
}

} // namespace brelwick
