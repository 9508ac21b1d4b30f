#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace brelwick {

/// Our lock windows among the other clients' windows: covered or not, where, and mapped or
/// not, as the window server sees them (a client may unmap, move or cover any window).
class ObscuredWindows {
public:
    using Handler = std::function<void(quint64 windowId)>;
    /// A window as the server has it; geometry in the server's pixels.
    struct State {
        bool mapped = false;
        QRect geometry;
    };
    virtual ~ObscuredWindows() = default;
    /// Starts reporting for windowId (a QWidget/QWindow winId()); cheap, may repeat.
    virtual void watch(quint64 windowId) = 0;
    /// handler runs on the main thread whenever a watched window becomes partly or fully
    /// hidden, by any window, ours included: the handler must not react to each at once.
    virtual void setHandler(Handler handler) = 0;
    /// A viewable window that is none of ours lies above one of ours and overlaps it.
    virtual bool coveredByOthers(const QList<quint64>& ours) const = 0;
    /// Puts ours above every other window, in this order from bottom to top.
    virtual void raise(const QList<quint64>& bottomToTop) = 0;
    /// The window as the server has it; nothing when the server does not know it.
    virtual std::optional<State> state(quint64 windowId) const = 0;
    /// Maps the window again and puts it at geometry, whatever another client did to it.
    virtual void restore(quint64 windowId, const QRect& geometry) = 0;
};

} // namespace brelwick
