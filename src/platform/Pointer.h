#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

namespace brelwick {

/// Where the pointer is, and the screens it moves over.
class Pointer {
public:
    virtual ~Pointer() = default;
    /// The pointer in global coordinates (y down).
    virtual QPoint position() const = 0;
    /// Every screen's rectangle in the same coordinates, the primary screen first.
    virtual QList<QRect> screens() const = 0;
    /// Calls moved once, from the event loop, after the pointer next moves or the screens
    /// change; a later watch() replaces the wait. False when this desktop cannot tell:
    /// then position() must be asked each time.
    virtual bool watch(std::function<void()> moved) {
        (void)moved;
        return false;
    }
    /// Calls reached once, from the event loop, when the pointer is pushed against a
    /// screen edge inside one of areas (small squares at the screens' corners, same
    /// coordinates) or the screens change; replaces any wait, watch()'s included. Motion
    /// anywhere else is not reported. Empty areas end the watch. False when this desktop
    /// cannot tell.
    virtual bool watchCorners(const QList<QRect>& areas, std::function<void()> reached) {
        (void)areas;
        (void)reached;
        return false;
    }
    /// False where the desktop never shows us the pointer: no hot corner can be reached.
    virtual bool isAvailable() const { return true; }
};

} // namespace brelwick
