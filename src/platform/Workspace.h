#pragma once

#include <QString>
#include <optional>

class QScreen;

namespace brelwick {

/// What the desktop shows: the picture behind the windows of each screen.
class Workspace {
public:
    virtual ~Workspace() = default;
    /// The local file shown as the desktop picture of screen (null: the primary screen);
    /// nothing when the desktop has none or cannot say. The file may still be unreadable.
    virtual std::optional<QString> desktopPicture(const QScreen* screen) const = 0;
};

} // namespace brelwick
