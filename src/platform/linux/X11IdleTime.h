#pragma once

#include "platform/IdleTime.h"

namespace brelwick {

/// The X screen saver extension's idle counter, which every input event resets.
class X11IdleTime final : public IdleTime {
public:
    std::optional<double> secondsSinceLastInput() const override;
};

} // namespace brelwick
