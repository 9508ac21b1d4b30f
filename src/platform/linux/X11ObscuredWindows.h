#pragma once

#include "platform/ObscuredWindows.h"

#include <QList>
#include <QSet>

#include <cstddef>
#include <optional>

#include <xcb/xcb.h>

namespace brelwick {

class X11Connection;

/// Rows of a picture, rowBytes each, that one PutImage request may carry on a server that
/// takes requests of at most maxRequestWords four-byte words: as many as fit when the rows
/// lie one after another in memory (packed), else one; 0 when not even one row fits.
int x11RowsPerRequest(std::size_t rowBytes, bool packed, std::size_t maxRequestWords);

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
    bool fillWith(quint64 windowId, const QImage& picture) override;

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
