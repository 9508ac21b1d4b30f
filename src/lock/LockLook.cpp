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

LookServices& defaults() {
    static LookServices services;
    return services;
}

LookServices completed(LookServices s) {
    if (!s.workspace)
        s.workspace = std::make_shared<NullWorkspace>();
    if (!s.accounts)
        s.accounts = std::make_shared<NullAccounts>();
    return s;
}

// Avatars are not tied to one screen: draw them for the sharpest one.
qreal avatarScale() {
    return qGuiApp ? qMax<qreal>(1.0, qGuiApp->devicePixelRatio()) : 1.0;
}

constexpr qreal kAvatarPoints = 112;

} // namespace

LockLook::LockLook(const Prefs& prefs, LookOverrides overrides, LookServices services)
    : prefs_(prefs), overrides_(std::move(overrides)), services_(completed(std::move(services))) {}

LockLook::~LockLook() = default;

void LockLook::setDefaultServices(LookServices services) {
    defaults() = std::move(services);
}

LookServices LockLook::defaultServices() {
    return completed(defaults());
}

QImage LockLook::wallpaper(const QScreen* screen) const {
    if (!screen && qGuiApp)
        screen = QGuiApplication::primaryScreen();
    const QSizeF points = screen ? QSizeF(screen->geometry().size()) : QSizeF();
    const qreal k = screen ? screen->devicePixelRatio() : 1.0;
    std::optional<QString> picture = overrides_.wallpaperOverride;
    if (!picture)
        picture = services_.workspace->desktopPicture(screen);
    return wallpaper(points, k, picture);
}

QImage LockLook::avatar() const {
    if (overrides_.genericAvatar)
        return symbolAvatar(avatarScale());
    if (!prefs_.macStyle())
        return initialsAvatar();
    return accountPicture();
}

QString LockLook::userName() const {
    return overrides_.nameOverride ? *overrides_.nameOverride : services_.accounts->fullUserName();
}

QImage LockLook::accountPicture() const {
    const qreal k = avatarScale();
    const std::optional<QString> path = services_.accounts->accountPicturePath();
    if (!path)
        return symbolAvatar(k);
    QImageReader reader(*path);
    reader.setAutoTransform(true);
    // A picture far larger than the circle is decoded at twice the circle's pixels.
    const QSize stored = reader.size();
    const int side = int(std::ceil(kAvatarPoints * k));
    const int shorter = qMin(stored.width(), stored.height());
    if (stored.isValid() && shorter > side)
        reader.setScaledSize(
            QSize(qMax(1, int(std::lround(double(stored.width()) * side / shorter))),
                  qMax(1, int(std::lround(double(stored.height()) * side / shorter)))));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return symbolAvatar(k);
    image.setDevicePixelRatio(
        qMax<qreal>(1.0, qMin(image.width(), image.height()) / kAvatarPoints));
    return image;
}

QImage LockLook::initialsAvatar() const {
    return initialsAvatar(userName(), avatarScale());
}

} // namespace brelwick
