/*
 * Chooses what the lock screen shows from the preview's overrides, the preferences and the desktop
 * services, in that order of precedence. The constructor replaces absent services, so the methods
 * use them unchecked. Avatar choices end in a generated picture when nothing readable is found,
 * and nothing is kept between calls.
 */
#include "lock/LockLook.h"

#include "platform/Accounts.h"
#include "platform/NullAccounts.h"
#include "platform/NullWorkspace.h"
#include "platform/Workspace.h"
#include "prefs/Prefs.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <cmath>

namespace brelwick {

namespace {

LookServices completed(LookServices s) {
    if (!s.workspace)
        s.workspace = std::make_shared<NullWorkspace>();
    if (!s.accounts)
        s.accounts = std::make_shared<NullAccounts>();
    return s;
}

// Avatars are not tied to one screen: draw them for the sharpest one.
qreal avatarScale() {
    // With several screens the application's ratio is the highest among them; without an
    // application it is 1.
    return qGuiApp ? qMax<qreal>(1.0, qGuiApp->devicePixelRatio()) : 1.0;
}

constexpr qreal kAvatarPoints = 112;

} // namespace

LockLook::LockLook(const Prefs& prefs, LookOverrides overrides, LookServices services)
    : prefs_(prefs), overrides_(std::move(overrides)), services_(completed(std::move(services))) {}

LockLook::~LockLook() = default;

LockLook::WallpaperSource LockLook::wallpaperSource(const QScreen* screen) const {
    // Still null without an application or screens: the size then stays empty and the scale 1.
    if (!screen && qGuiApp)
        screen = QGuiApplication::primaryScreen();
    WallpaperSource source;
    source.points = screen ? QSizeF(screen->geometry().size()) : QSizeF();
    source.k = screen ? screen->devicePixelRatio() : 1.0;
    source.picture = overrides_.wallpaperOverride;
    if (!source.picture)
        source.picture = services_.workspace->desktopPicture(screen);
    return source;
}

QImage LockLook::wallpaper(const QScreen* screen) const {
    const WallpaperSource source = wallpaperSource(screen);
    return wallpaper(source.points, source.k, source.picture);
}

QImage LockLook::avatar(QDeadlineTimer deadline) const {
    // The generic symbol wins over the preference; only the last branch asks the account service
    // and can use up the deadline.
    if (overrides_.genericAvatar)
        return symbolAvatar(avatarScale());
    if (!prefs_.desktopLook())
        return initialsAvatar();
    return accountPicture(deadline);
}

QString LockLook::userName() const {
    return overrides_.nameOverride ? *overrides_.nameOverride : services_.accounts->fullUserName();
}

QImage LockLook::accountPicture(QDeadlineTimer deadline) const {
    const qreal k = avatarScale();
    const std::optional<QString> path = services_.accounts->accountPicturePath(deadline);
    if (!path)
        return symbolAvatar(k);
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    // A picture far larger than the circle is decoded at twice the circle's pixels.
    const QSize stored = reader.size();
    // For 4000 x 3000 at scale 2, side is 224 and the decoded size 299 x 224. Only the shorter
    // side counts, so a later quarter turn does no harm.
    const int side = int(std::ceil(kAvatarPoints * k));
    const int shorter = qMin(stored.width(), stored.height());
    if (stored.isValid() && shorter > side)
        reader.setScaledSize(
            QSize(qMax(1, int(std::lround(double(stored.width()) * side / shorter))),
                  qMax(1, int(std::lround(double(stored.height()) * side / shorter)))));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return symbolAvatar(k);
    // The shorter side spans 112 points: 224 pixels give ratio 2. An 80-pixel picture keeps ratio
    // 1 and is not enlarged.
    image.setDevicePixelRatio(
        qMax<qreal>(1.0, qMin(image.width(), image.height()) / kAvatarPoints));
    return image;
}

QImage LockLook::initialsAvatar() const {
    return initialsAvatar(userName(), avatarScale());
}

} // namespace brelwick
