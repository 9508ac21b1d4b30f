#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>
#include <functional>

namespace brelwick {

/// Our lock windows among the other clients' windows, as the window server reports them:
/// any client may cover, unmap or move any window, and the server's grab-breaking keys end
/// a grab. Everything is said by the server when it happens, so nothing needs polling.
class ObscuredWindows {
public:
    struct Notice {
        enum class Kind {
            /// Some window now hides part of it, one of ours included.
            covered,
            /// It is no longer mapped.
            unmapped,
            /// Moved, resized or restacked; geometry is where it is now.
            configured,
            /// A keyboard grab that involved it ended, ours included.
            ungrabbed,
            /// Another top-level window (window) was mapped, moved or restacked: it may
            /// cover one of ours that some other window of ours covers in part already,
            /// which the watched window's own visibility does not tell.
            stacking,
        };
        Kind kind;
        quint64 window;
        /// In the server's pixels; set for configured only.
        QRect geometry;
    };
    using Handler = std::function<void(const Notice& notice)>;

    virtual ~ObscuredWindows() = default;
    /// Starts reporting for windowId (a QWidget/QWindow winId()); may repeat.
    virtual void watch(quint64 windowId) = 0;
    /// Reports stacking notices too, from when on is true until it is false.
    virtual void watchStacking(bool on) = 0;
    /// handler runs on the main thread for every notice about a watched window, at the
    /// rate another client causes them: it must not do expensive work for each at once.
    virtual void setHandler(Handler handler) = 0;
    /// A viewable window that is none of ours lies above one of ours and overlaps it.
    virtual bool coveredByOthers(const QList<quint64>& ours) const = 0;
    /// Puts ours above every other window, in this order from bottom to top.
    virtual void raise(const QList<quint64>& bottomToTop) = 0;
    /// Maps the window again and puts it at geometry, whatever another client did to it.
    virtual void restore(quint64 windowId, const QRect& geometry) = 0;
};

} // namespace brelwick
