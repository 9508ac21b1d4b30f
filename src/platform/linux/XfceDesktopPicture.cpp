/*
 * Finds the picture XFCE shows on a screen by reading its settings files directly. Each file's
 * nested property elements are flattened into paths in one hash, with the user's values laid over
 * the system's. picture() then tries the per-workspace keys of the screen, by name and by number,
 * before an older key layout. The files are read anew on each lookup, so changed settings are seen
 * without any notification.
 */
#include "platform/linux/XfceDesktopPicture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace brelwick {

namespace {

const char* const kChannel = "xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml";

// Adds the file's values to into, replacing those of the same path. A file that cannot be opened
// adds nothing, and one with broken XML adds what came before the error.
void readChannel(const QString& path, QHash<QString, QString>& into) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    QStringList names;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
            // names holds the open elements from the outside in. A last-image inside workspace0,
            // monitor0, screen0 and backdrop gets the path
            // /backdrop/screen0/monitor0/workspace0/last-image. The name is pushed even without a
            // value, because the children need it.
            names.append(xml.attributes().value(QLatin1String("name")).toString());
            const auto attributes = xml.attributes();
            if (attributes.hasAttribute(QLatin1String("value")))
                into.insert(u'/' + names.join(u'/'),
                            attributes.value(QLatin1String("value")).toString());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("property")) {
            if (!names.isEmpty())
                names.removeLast();
        }
    }
}

} // namespace

XfceDesktopPicture::XfceDesktopPicture(QStringList channelFiles)
    : files_(std::move(channelFiles)) {}

QStringList XfceDesktopPicture::defaultChannelFiles() {
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.config");
    QStringList files{home + u'/' + QLatin1String(kChannel)};
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // The order of XDG_CONFIG_DIRS, most important first, is kept, as properties() relies on it
    // when it walks the list backwards.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        files.append(dir + u'/' + QLatin1String(kChannel));
    return files;
}

bool XfceDesktopPicture::isAvailable() const {
    for (const QString& f : files_) {
        if (QFileInfo(f).isFile())
            return true;
    }
    return false;
}

QHash<QString, QString> XfceDesktopPicture::properties() const {
    // The system's defaults first, so that the user's own values replace them.
    QHash<QString, QString> values;
    for (auto it = files_.crbegin(); it != files_.crend(); ++it)
        readChannel(*it, values);
    return values;
}

std::optional<QString> XfceDesktopPicture::picture(const ScreenRef& screen) const {
    const QHash<QString, QString> p = properties();
    int workspace = 0;
    // A number that is absent, unreadable or negative becomes workspace 0.
    if (p.value(QStringLiteral("/backdrop/single-workspace-mode")) == QLatin1String("true"))
        workspace = qMax(0, p.value(QStringLiteral("/backdrop/single-workspace-number")).toInt());

    // Newer releases key monitors by output name, older ones by number.
    QStringList monitors;
    if (!screen.name.isEmpty())
        monitors.append(QStringLiteral("monitor") + screen.name);
    monitors.append(QStringLiteral("monitor") + QString::number(screen.index));
    for (const QString& monitor : monitors) {
        const QString base =
            QStringLiteral("/backdrop/screen0/%1/workspace%2/").arg(monitor).arg(workspace);
        const auto image = p.constFind(base + QLatin1String("last-image"));
        if (image == p.constEnd())
            continue;
        // The first monitor key with a last-image settles the matter, even when it says no
        // picture. Going on to the next key could return an outdated picture for a screen set to a
        // plain colour.
        if (p.value(base + QLatin1String("image-style")) == QLatin1String("0") || image->isEmpty())
            return std::nullopt; // "None": a plain colour
        return *image;
    }
    // These keys have no workspace level. An absent image-show counts as shown; just an explicit
    // "false" hides the picture.
    const QString legacy = QStringLiteral("/backdrop/screen0/monitor%1/").arg(screen.index);
    const auto image = p.constFind(legacy + QLatin1String("image-path"));
    if (image == p.constEnd() || image->isEmpty() ||
        p.value(legacy + QLatin1String("image-show")) == QLatin1String("false"))
        return std::nullopt;
    return *image;
}

} // namespace brelwick
