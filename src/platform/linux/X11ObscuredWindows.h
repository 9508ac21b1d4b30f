#pragma once

#include "platform/ObscuredWindows.h"

namespace brelwick {

class X11Connection;

/// VisibilityNotify from the X server, and the stacking order of the root's children.
class X11ObscuredWindows final : public ObscuredWindows {
public:
    X11ObscuredWindows();
    ~X11ObscuredWindows() override;
    void watch(quint64 windowId) override;
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool coveredByOthers(const QList<quint64>& ours) const override;
    void raise(const QList<quint64>& bottomToTop) override;
    std::optional<State> state(quint64 windowId) const override;
    void restore(quint64 windowId, const QRect& geometry) override;

private:
    X11Connection* x_;
    int listener_ = 0;
    Handler handler_;
};

} // namespace brelwick
