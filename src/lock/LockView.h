#pragma once

#include <QImage>
#include <QString>

class QAbstractButton;
class QLabel;

namespace brelwick {

class ClearSecureField;
class WallpaperView;

/// The controller's own widgets, which move into every new lock view.
struct LockViewParts {
    ClearSecureField* field = nullptr;
    QLabel* clock = nullptr;
    QLabel* dateLabel = nullptr;
    QLabel* message = nullptr;
    QAbstractButton* touchBtn = nullptr;
};

/// What the look depends on, read afresh by the caller at every build.
struct LockViewLook {
    bool macStyle = false;
    bool touchIDUsable = false;
    /// Shown in the 56-point circle, scaled to fit.
    QImage avatar = {};
    QString name = {};
    /// Of the screen the view is for: the mark is drawn for it.
    qreal devicePixelRatio = 1.0;
};

/// The views of the lock windows. The main screen's view: the dimmed wallpaper, the clock
/// and date near the top (in the classic look under the mark and the product name), and
/// near the bottom the avatar, the name, the pill with the field, the fingerprint button
/// beside it and the message.
namespace LockView {

inline constexpr int kAvatarSide = 56;
inline constexpr int kButtonSide = 26;
inline constexpr int kMarkSide = 22;
inline constexpr int kNameSpacing = 14;
inline constexpr int kBottomSpacing = 10;
inline constexpr int kMarkRowSpacing = 6;

/// Builds the main screen's view for a screen height points high; the parts move into it
/// and are configured afresh, message shows the initial hint, the typed text stays.
WallpaperView* build(const QImage& wallpaper, int height, const LockViewParts& parts,
                     const LockViewLook& look);
/// The view of every other screen: the picture and nothing else.
WallpaperView* wallpaperOnly(const QImage& wallpaper);

/// Clock and date fonts grow with the screen: height / 982, kept within 0.75 and 1.6.
qreal scale(qreal height);
QString initialHint(const LockViewLook& look);
QString placeholder(bool macStyle);

} // namespace LockView
} // namespace brelwick
