#pragma once

#include "platform/Workspace.h"

#include <QHash>

class QScreen;

namespace brelwick::test {

/// A desktop whose pictures the test sets, one for every screen or per screen.
class FakeWorkspace final : public Workspace {
public:
    std::optional<QString> desktopPicture(const QScreen* screen) const override {
        ++asked;
        const auto it = perScreen.constFind(screen);
        return it != perScreen.constEnd() ? *it : picture;
    }

    std::optional<QString> picture;
    QHash<const QScreen*, std::optional<QString>> perScreen;
    mutable int asked = 0;
};

} // namespace brelwick::test
