#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace brelwick {

/// Where the pointer is, and the screens it moves over.
class Pointer {
public:
    virtual ~Pointer() = default;
    /// The pointer in global coordinates (y down).
    virtual QPoint position() const = 0;
    /// Every screen's rectangle in the same coordinates, the primary screen first.
    virtual QList<QRect> screens() const = 0;
};

} // namespace brelwick
