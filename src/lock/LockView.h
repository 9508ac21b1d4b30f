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
};

/// The views of the lock windows. The main screen's view holds what the lock cycle needs:
/// wallpaper, clock and date near the top, the pill with the field and the message near
/// the bottom.
namespace LockView {

/// Builds the main screen's view for a screen height points high; the parts move into it
/// and are configured afresh, message shows the initial hint.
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
