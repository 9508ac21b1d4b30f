#pragma once

#include <QSize>
#include <QString>
#include <optional>

namespace brelwick {

/// A screen as the desktops' settings name it: output name, position in the desktop's
/// own numbering (primary first) and size in device pixels.
struct ScreenRef {
    QString name;
    int index = 0;
    QSize pixelSize;
};

/// One desktop's record of its pictures.
class DesktopPictureSource {
public:
    virtual ~DesktopPictureSource() = default;
    /// True when this desktop's settings exist on the machine.
    virtual bool isAvailable() const = 0;
    /// The local file shown on screen; nothing when the desktop shows none there.
    virtual std::optional<QString> picture(const ScreenRef& screen) const = 0;
};

} // namespace brelwick
