#pragma once

// Pinned interface: the imagery work fills in the implementation and may add
// helpers and services; the lock controller relies only on what is declared here.

#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class QScreen;

namespace brelwick {

class Prefs;
class Workspace;
class Accounts;

/// Values that only the preview command sets; absent in the agent and the test lock.
struct LookOverrides {
    std::optional<QString> wallpaperOverride;
    std::optional<QString> nameOverride;
    std::optional<QString> timeOverride;
    bool genericAvatar = false;
};

/// The desktop services the look reads. A missing one answers "not available".
struct LookServices {
    std::shared_ptr<const Workspace> workspace;
    std::shared_ptr<const Accounts> accounts;
};

/// Stateless look operations of the lock screen: nothing is cached between calls.
class LockLook {
public:
    static constexpr int kAvatarBudgetMs = 240;

    /// Without services the look knows no picture and no user.
    explicit LockLook(const Prefs& prefs, LookOverrides overrides = {}, LookServices services = {});
    ~LockLook();

    const LookOverrides& overrides() const { return overrides_; }

    /// The screen's dimmed, aspect-filled desktop picture: size in points x the screen's
    /// device pixel ratio, with that ratio set. Never fails: the gradient when no picture.
    QImage wallpaper(const QScreen* screen) const;
    /// What wallpaper(screen) draws from: the screen's size in points, its scale and the
    /// picture file. Asks the screen and the desktop, so only on the main thread; the
    /// static operations below take it on any thread.
    struct WallpaperSource {
        QSizeF points;
        qreal k = 1.0;
        std::optional<QString> picture;
    };
    WallpaperSource wallpaperSource(const QScreen* screen) const;
    /// The user's avatar for the 56-point circle. Never fails.
    /// Waits for the account service no longer than deadline.
    QImage avatar(QDeadlineTimer deadline = QDeadlineTimer(kAvatarBudgetMs)) const;
    /// The name under the avatar: nameOverride, else the user's full name.
    QString userName() const;

    /// A decoded picture and the part of it that fills the screen, in its own pixels.
    struct Thumbnail {
        QImage image;
        QRectF crop;
    };

    /// The wallpaper of a screen of points at scale k showing picture (none: the gradient).
    static QImage wallpaper(QSizeF points, qreal k, const std::optional<QString>& picture);
    /// Takes a picture for screens while it is decoded, a band of finished rows at a time.
    class Bands {
    public:
        virtual ~Bands() = default;
        /// A picture of size begins; false declines it.
        virtual bool begin(QSize size) = 0;
        /// Its finished rows from y on, top to bottom.
        virtual void rows(int y, const QImage& rows) = 0;
        /// Every row went out: the picture of the screens at these indices.
        virtual void done(const QList<qsizetype>& screens) = 0;
    };
    /// The wallpaper of every screen, in order; each distinct picture is decoded once, at
    /// the size the most demanding screen showing it needs. A picture that every screen
    /// showing it shows at one size goes to bands, when given, while it is decoded.
    static QList<QImage> wallpapers(const QList<WallpaperSource>& screens, Bands* bands = nullptr);
    /// picture turned upright and decoded just large enough that its screen-shaped crop
    /// covers the screen's pixels (never above its own size), with that crop; nothing
    /// when it cannot be read.
    static std::optional<Thumbnail> thumbnail(const QString& picture, QSizeF points, qreal k);
    /// The size to decode an upright picture of size stored at so that, for each screen
    /// of the given pixel sizes, the screen-shaped crop covers the screen: the picture
    /// is scaled down as far as that allows and never enlarged.
    static QSize decodeSize(QSize stored, const QList<QSize>& screenPixels);
    /// The largest centred rectangle of aspect (width / height) inside extent.
    static QRectF cropRect(QSizeF extent, qreal aspect);
    /// The cropped picture, colour-adjusted, at points x k pixels; the gradient without one.
    static QImage dimmed(std::optional<Thumbnail> picture, QSizeF points, qreal k);
    /// The blue-to-violet background at points x k pixels.
    static QImage gradientBackground(QSizeF points, qreal k);
    /// One opaque colour after brightness -0.06 and saturation 1.1.
    static QRgb colorControls(QRgb color);

    /// The user's own picture, else the symbol avatar.
    QImage accountPicture(QDeadlineTimer deadline = QDeadlineTimer(kAvatarBudgetMs)) const;
    /// The person symbol, 56 points at scale k, white at 0.9.
    static QImage symbolAvatar(qreal k);
    /// The translucent circle with the initial of userName().
    QImage initialsAvatar() const;
    /// The translucent circle with the initial of name, 112 points at scale k.
    static QImage initialsAvatar(const QString& name, qreal k);
    /// The first user-perceived character of name without outer spaces and tabs, upper case.
    static QString initial(const QString& name);

private:
    const Prefs& prefs_;
    LookOverrides overrides_;
    LookServices services_;
};

} // namespace brelwick
