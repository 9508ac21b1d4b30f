#pragma once

#include "platform/linux/DesktopPictureSource.h"

#include <QHash>
#include <QStringList>

namespace brelwick {

/// The backdrop of XFCE, read from the xfconf channel file "xfce4-desktop.xml".
/// Pictures are kept per monitor and workspace; without a way to ask which workspace
/// is showing, the first one (or the single one, when all share it) stands for all.
class XfceDesktopPicture final : public DesktopPictureSource {
public:
    /// channelFiles from the most to the least important; by default the user's file,
    /// then the system's defaults under XDG_CONFIG_DIRS.
    explicit XfceDesktopPicture(QStringList channelFiles = defaultChannelFiles());

    bool isAvailable() const override;
    std::optional<QString> picture(const ScreenRef& screen) const override;

    static QStringList defaultChannelFiles();

private:
    QHash<QString, QString> properties() const;

    QStringList files_;
};

} // namespace brelwick
