#pragma once

#include "platform/ObscuredWindows.h"

#include <QList>
#include <QSet>

#include <optional>

#include <xcb/xcb.h>

namespace brelwick {

class X11Connection;

/// The server's own events about our windows (visibility, unmapping, configuration, grabs
/// broken), and the stacking order of the root's children.
class X11ObscuredWindows final : public ObscuredWindows {
public:
    X11ObscuredWindows();
    ~X11ObscuredWindows() override;
    void watch(quint64 windowId) override;
    void watchStacking(bool on) override;
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool coveredByOthers(const QList<quint64>& ours) const override;
    void raise(const QList<quint64>& bottomToTop) override;
    void restore(quint64 windowId, const QRect& geometry) override;

private:
    void listen(quint8 type, std::function<void(const xcb_generic_event_t*)> f);
    void tell(const Notice& notice);

    X11Connection* x_;
    QList<int> listeners_;
    QSet<quint64> watched_;
    /// The root's event mask as this client had it before watching the stacking.
    std::optional<quint32> rootMask_;
    Handler handler_;
};

} // namespace brelwick
