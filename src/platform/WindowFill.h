#pragma once

#include <QRegion>
#include <QSize>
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
    /// As that fill, but what the window shows in keep (its own pixels) stays until that
    /// part is next exposed.
    virtual bool fillAround(quint64 windowId, const Uploaded& picture, const QRegion& keep) {
        Q_UNUSED(keep);
        return fill(windowId, picture);
    }

    /// A picture going into the server a band of rows at a time while it is being made,
    /// from any one thread; dropped unfinished, it is given back.
    class Bands {
    public:
        virtual ~Bands() = default;
        /// The picture's rows from y on.
        virtual void put(int y, const QImage& rows) = 0;
        /// The picture, once every row is in; null when it did not go up whole.
        virtual std::shared_ptr<const Uploaded> finish() = 0;
    };
    /// Starts a picture of size in the server, as upload does a whole one. Null when it
    /// cannot.
    virtual std::unique_ptr<Bands> uploadInBands(QSize) { return nullptr; }
};

} // namespace brelwick
