#pragma once

#include "platform/Pointer.h"

namespace brelwick {

/// A desktop that does not show us the pointer: no screens to reach a corner of. The
/// watches are taken and never fire, so that nobody asks again and again for nothing.
class NullPointer final : public Pointer {
public:
    QPoint position() const override { return {}; }
    QList<QRect> screens() const override { return {}; }
    bool watch(std::function<void()>) override { return true; }
    bool watchCorners(const QList<QRect>&, std::function<void()>) override { return true; }
    bool isAvailable() const override { return false; }
};

} // namespace brelwick
