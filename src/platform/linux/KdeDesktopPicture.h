#pragma once

#include "platform/linux/DesktopPictureSource.h"

namespace brelwick {

/// The wallpaper of KDE Plasma, read from "plasma-org.kde.plasma.desktop-appletsrc":
/// the desktop containment last shown on the screen, of the current activity when
/// several are, with the plain image plugin. A wallpaper package (a folder) gives its
/// smallest picture that covers the screen.
class KdeDesktopPicture final : public DesktopPictureSource {
public:
    /// configDir holds the Plasma files; by default XDG_CONFIG_HOME or ~/.config.
    explicit KdeDesktopPicture(QString configDir = {});

    bool isAvailable() const override;
    std::optional<QString> picture(const ScreenRef& screen) const override;

    /// The picture of a wallpaper package folder for a screen of pixelSize.
    static std::optional<QString> packagePicture(const QString& folder, QSize pixelSize);

private:
    QString configDir_;
};

} // namespace brelwick
