#pragma once

#include "platform/Workspace.h"

namespace brelwick {

/// A desktop that never shows a picture: callers fall back to their own background.
class NullWorkspace final : public Workspace {
public:
    std::optional<QString> desktopPicture(const QScreen*) const override { return std::nullopt; }
};

} // namespace brelwick
