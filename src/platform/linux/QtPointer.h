#pragma once

#include "platform/Pointer.h"

namespace brelwick {

/// The pointer and screens as Qt knows them; no round trip beyond Qt's own.
class QtPointer final : public Pointer {
public:
    QPoint position() const override;
    QList<QRect> screens() const override;
};

} // namespace brelwick
