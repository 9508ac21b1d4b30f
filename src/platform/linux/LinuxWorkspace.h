#pragma once

#include "platform/Workspace.h"
#include "platform/linux/DesktopPictureSource.h"

#include <memory>
#include <vector>

namespace brelwick {

/// Desktop pictures from the settings of GNOME-family desktops, XFCE or KDE Plasma.
class LinuxWorkspace final : public Workspace {
public:
    /// The sources in the order the running desktop (XDG_CURRENT_DESKTOP) makes likely.
    LinuxWorkspace();
    explicit LinuxWorkspace(std::vector<std::unique_ptr<DesktopPictureSource>> sources);
    ~LinuxWorkspace() override;

    std::optional<QString> desktopPicture(const QScreen* screen) const override;
    /// The first available source decides, even when it says "no picture".
    std::optional<QString> desktopPicture(const ScreenRef& screen) const;

    /// Every source, the desktop named by desktop (as in XDG_CURRENT_DESKTOP) first.
    static std::vector<std::unique_ptr<DesktopPictureSource>> sourcesFor(const QString& desktop);
    /// screen as the desktops number it: the primary one is 0, the rest follow in order.
    static ScreenRef describe(const QScreen* screen);

private:
    std::vector<std::unique_ptr<DesktopPictureSource>> sources_;
};

} // namespace brelwick
