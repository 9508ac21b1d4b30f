#pragma once

#include "platform/WindowFill.h"

#include <cstddef>

namespace brelwick {

class X11Connection;

/// Rows of a picture, rowBytes each, that one PutImage request may carry on a server that
/// takes requests of at most maxRequestWords four-byte words: as many as fit when the rows
/// lie one after another in memory (packed), else one; 0 when not even one row fits.
int x11RowsPerRequest(std::size_t rowBytes, bool packed, std::size_t maxRequestWords);

/// A window's background pixmap, made from the picture.
class X11WindowFill final : public WindowFill {
public:
    X11WindowFill();
    bool fill(quint64 windowId, const QImage& picture) override;
    /// Safe on any thread: it only sends requests on Qt's connection, which xcb serialises.
    std::shared_ptr<const Uploaded> upload(const QImage& picture) override;
    bool fill(quint64 windowId, const Uploaded& picture) override;
    bool fillAround(quint64 windowId, const Uploaded& picture, const QRegion& keep) override;
    /// Safe on any thread, as upload.
    std::unique_ptr<Bands> uploadInBands(QSize size) override;

private:
    X11Connection* x_;
};

} // namespace brelwick
