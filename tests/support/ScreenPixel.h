#pragma once

#include "platform/linux/X11Connection.h"

#include <QPoint>
#include <QRgb>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace brelwick::test {

/// What the screen shows at p, read from the root as another client would; 0 when the
/// server gives nothing back.
inline QRgb shownOnScreen(QPoint p) {
    xcb_connection_t* c = X11Connection::get()->connection();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, X11Connection::get()->root(), qint16(p.x()),
                      qint16(p.y()), 1, 1, ~0u),
        nullptr);
    if (!reply)
        return 0;
    quint32 pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply), qMin(4, xcb_get_image_data_length(reply)));
    std::free(reply);
    return pixel | 0xff000000;
}

} // namespace brelwick::test
