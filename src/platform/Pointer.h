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
};

} // namespace brelwick
