#include "lock/LockLook.h"

#include <QPainter>
#include <QScreen>

// Stand-in until the imagery lands: the gradient and an empty avatar.
namespace brelwick {

LockLook::LockLook(const Prefs& prefs, LookOverrides overrides)
    : prefs_(prefs), overrides_(std::move(overrides)) {}
LockLook::~LockLook() = default;

QImage LockLook::wallpaper(const QScreen* screen) const {
    const QSize points = screen ? screen->geometry().size() : QSize(1440, 900);
    const qreal k = screen ? screen->devicePixelRatio() : 1.0;
    QImage image((QSizeF(points) * k).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(k);
    image.fill(QColor::fromRgbF(0.20f, 0.33f, 0.62f));
    return image;
}

QImage LockLook::avatar() const { return {}; }

} // namespace brelwick
