#pragma once

#include <QtGlobal>

class QImage;

namespace brelwick {

/// The window server painting a window with a picture by itself.
class WindowFill {
public:
    virtual ~WindowFill() = default;
    /// Has the server fill the window with picture from now on, whenever any part of it
    /// shows, so that this process keeps neither the picture nor a drawing buffer for it;
    /// repeated from the corner when smaller than the window (a 1 x 1 picture: a colour).
    /// False when it cannot: the window paints itself.
    virtual bool fill(quint64 windowId, const QImage& picture) = 0;
};

} // namespace brelwick
