#pragma once

#include <QtGlobal>

#include <memory>

class QImage;

namespace brelwick {

/// The window server painting a window with a picture by itself.
class WindowFill {
public:
    /// A picture kept in the server, given back to it when dropped.
    class Uploaded {
    public:
        virtual ~Uploaded() = default;
    };

    virtual ~WindowFill() = default;
    /// Has the server fill the window with picture from now on, whenever any part of it
    /// shows, so that this process keeps neither the picture nor a drawing buffer for it;
    /// repeated from the corner when smaller than the window (a 1 x 1 picture: a colour).
    /// False when it cannot: the window paints itself.
    virtual bool fill(quint64 windowId, const QImage& picture) = 0;
    /// Puts picture into the server ahead of fill, from any thread, so that the transfer
    /// need not hold up the main thread. Null when it cannot.
    virtual std::shared_ptr<const Uploaded> upload(const QImage& picture) = 0;
    /// As fill, with a picture uploaded before; false when this window cannot show it.
    virtual bool fill(quint64 windowId, const Uploaded& picture) = 0;
};

} // namespace brelwick
