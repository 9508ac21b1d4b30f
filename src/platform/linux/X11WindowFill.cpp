#include "platform/linux/X11WindowFill.h"

#include "platform/linux/X11Connection.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include <xcb/xcb.h>

namespace brelwick {
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

// The visual of a window, when its pixels are laid out as a little-endian QImage::Format_RGB32
// row is (32 bits a pixel, blue in the lowest byte): then a picture goes up unconverted.
bool takesRgb32(const xcb_setup_t* setup, xcb_visualid_t visual, quint8 depth) {
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
        return false;
    bool padded = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        padded = padded || (f.data->depth == depth && f.data->bits_per_pixel == 32 &&
                            f.data->scanline_pad == 32);
    if (!padded || QSysInfo::ByteOrder != QSysInfo::LittleEndian)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                           v.data->blue_mask == 0xff;
    return false;
}

// A request longer than the server takes would end the connection, Qt's own.
bool fits(xcb_connection_t* c, const QImage& picture) {
    return picture.format() == QImage::Format_RGB32 && !picture.isNull() &&
           picture.width() <= 0xffff && picture.height() <= 0xffff &&
           x11RowsPerRequest(std::size_t(picture.width()) * 4, true,
                             xcb_get_maximum_request_length(c)) > 0;
}

// picture's rows into pixmap from row top on, in bands as large as one request may be; a
// row at a time when its rows are not packed (a crop of a wider picture).
void putRows(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, quint8 depth,
             const QImage& picture, int top) {
    const std::size_t row = std::size_t(picture.width()) * 4;
    const bool packed = std::size_t(picture.bytesPerLine()) == row;
    const int band = x11RowsPerRequest(row, packed, xcb_get_maximum_request_length(c));
    for (int y = 0; y < picture.height(); y += band) {
        const int rows = qMin(band, picture.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, quint16(picture.width()),
                      quint16(rows), 0, qint16(top + y), 0, depth, quint32(row * std::size_t(rows)),
                      picture.constScanLine(y));
    }
}

// picture as a new pixmap of depth for drawable's screen.
xcb_pixmap_t uploadPixmap(xcb_connection_t* c, xcb_drawable_t drawable, quint8 depth,
                          const QImage& picture) {
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, drawable, quint16(picture.width()),
                      quint16(picture.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    putRows(c, pixmap, gc, depth, picture, 0);
    xcb_free_gc(c, gc);
    return pixmap;
}

// The window's background from now on, shown at once outside keep; a pixmap the server
// could not make shows up here as an error about the change.
bool setBackground(xcb_connection_t* c, xcb_window_t w, quint32 which, quint32 value,
                   const QRegion& keep = {}, QSize size = {}) {
    const auto set = xcb_change_window_attributes_checked(c, w, which, &value);
    if (const auto error = owned(xcb_request_check(c, set)))
        return false;
    if (keep.isEmpty()) {
        xcb_clear_area(c, 0, w, 0, 0, 0, 0);
    } else {
        for (const QRect& r : QRegion(QRect(QPoint(0, 0), size)) - keep)
            xcb_clear_area(c, 0, w, qint16(r.x()), qint16(r.y()), quint16(r.width()),
                           quint16(r.height()));
    }
    xcb_flush(c);
    return true;
}

// A pixmap of the root's depth, for any window of the root's depth and visual.
class X11Uploaded final : public WindowFill::Uploaded {
public:
    X11Uploaded(xcb_connection_t* c, xcb_pixmap_t pixmap, quint8 depth, QSize size)
        : c_(c), pixmap_(pixmap), depth_(depth), size_(size) {}
    ~X11Uploaded() override {
        // A window showing it keeps it in the server.
        xcb_free_pixmap(c_, pixmap_);
        xcb_flush(c_);
    }
    X11Uploaded(const X11Uploaded&) = delete;
    X11Uploaded& operator=(const X11Uploaded&) = delete;

    xcb_connection_t* connection() const { return c_; }
    xcb_pixmap_t pixmap() const { return pixmap_; }
    quint8 depth() const { return depth_; }
    QSize size() const { return size_; }

private:
    xcb_connection_t* c_;
    xcb_pixmap_t pixmap_;
    quint8 depth_;
    QSize size_;
};

// A pixmap filled a band at a time; the rows must come top to bottom, each once.
class X11Bands final : public WindowFill::Bands {
public:
    X11Bands(xcb_connection_t* c, xcb_drawable_t root, quint8 depth, QSize size)
        : c_(c), pixmap_(xcb_generate_id(c)), gc_(xcb_generate_id(c)), depth_(depth), size_(size) {
        xcb_create_pixmap(c, depth, pixmap_, root, quint16(size.width()), quint16(size.height()));
        xcb_create_gc(c, gc_, pixmap_, 0, nullptr);
    }
    ~X11Bands() override {
        if (gc_)
            xcb_free_gc(c_, gc_);
        if (pixmap_)
            xcb_free_pixmap(c_, pixmap_);
        xcb_flush(c_);
    }
    X11Bands(const X11Bands&) = delete;
    X11Bands& operator=(const X11Bands&) = delete;

    void put(int y, const QImage& rows) override {
        if (!pixmap_ || y != next_ || rows.width() != size_.width() ||
            y + rows.height() > size_.height() || !fits(c_, rows)) {
            next_ = -1; // never whole now
            return;
        }
        putRows(c_, pixmap_, gc_, depth_, rows, y);
        next_ += rows.height();
        // Out now: the server draws this band while the next one is decoded.
        xcb_flush(c_);
    }

    std::shared_ptr<const WindowFill::Uploaded> finish() override {
        if (!pixmap_ || next_ != size_.height())
            return nullptr;
        xcb_free_gc(c_, std::exchange(gc_, 0));
        xcb_flush(c_);
        return std::make_shared<X11Uploaded>(c_, std::exchange(pixmap_, 0), depth_, size_);
    }

private:
    xcb_connection_t* c_;
    xcb_pixmap_t pixmap_;
    xcb_gcontext_t gc_;
    quint8 depth_;
    QSize size_;
    int next_ = 0;
};

// The root's screen, when its visual takes RGB32 rows unconverted.
const xcb_screen_t* rgb32Root(xcb_connection_t* c, xcb_window_t root) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        if (s.data->root == root)
            return takesRgb32(setup, s.data->root_visual, s.data->root_depth) ? s.data : nullptr;
    return nullptr;
}

} // namespace

int x11RowsPerRequest(std::size_t rowBytes, bool packed, std::size_t maxRequestWords) {
    // The request's own fields (24 bytes, 28 with a big request's length) and room to spare.
    constexpr std::size_t kHeader = 64;
    const std::size_t room = maxRequestWords > kHeader / 4 ? maxRequestWords * 4 - kHeader : 0;
    if (rowBytes == 0 || rowBytes > room)
        return 0;
    // No band longer than the core protocol's longest request, though big requests allow
    // it: the server gathers a longer one in many reads before it draws anything, and an
    // 8 MB picture took it ~15 times as long in one request as in bands of this size.
    constexpr std::size_t kCoreRoom = 0xffff * 4 - kHeader;
    const std::size_t band = std::min(room, kCoreRoom);
    return packed ? int(qBound<std::size_t>(1, band / rowBytes, INT_MAX)) : 1;
}

X11WindowFill::X11WindowFill() : x_(X11Connection::get()) {}

bool X11WindowFill::fill(quint64 windowId, const QImage& picture) {
    if (!x_ || !windowId)
        return false;
    xcb_connection_t* c = x_->connection();
    const auto w = xcb_window_t(windowId);
    const auto geometryCookie = xcb_get_geometry(c, w);
    const auto attributesCookie = xcb_get_window_attributes(c, w);
    const auto g = owned(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const auto a = owned(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    if (!g || !a || !fits(c, picture) || !takesRgb32(xcb_get_setup(c), a->visual, g->depth))
        return false;

    if (picture.size() == QSize(1, 1)) {
        // A colour is a plain fill for the server; a one-pixel tile costs it far more.
        const quint32 pixel = g->depth == 32 ? picture.pixel(0, 0) : picture.pixel(0, 0) & 0xffffff;
        return setBackground(c, w, XCB_CW_BACK_PIXEL, pixel);
    }
    const xcb_pixmap_t pixmap = uploadPixmap(c, w, g->depth, picture);
    const bool shown = setBackground(c, w, XCB_CW_BACK_PIXMAP, pixmap);
    // The window keeps the pixmap as long as it shows it; nothing here needs it after.
    xcb_free_pixmap(c, pixmap);
    xcb_flush(c);
    return shown;
}

std::shared_ptr<const WindowFill::Uploaded> X11WindowFill::upload(const QImage& picture) {
    if (!x_ || picture.size() == QSize(1, 1))
        return nullptr;
    xcb_connection_t* c = x_->connection();
    // Our windows have the root's depth and visual; one that has not is filled by fill().
    const xcb_screen_t* screen = rgb32Root(c, x_->root());
    if (!screen || !fits(c, picture))
        return nullptr;
    const xcb_pixmap_t pixmap = uploadPixmap(c, screen->root, screen->root_depth, picture);
    xcb_flush(c);
    return std::make_shared<X11Uploaded>(c, pixmap, screen->root_depth, picture.size());
}

std::unique_ptr<WindowFill::Bands> X11WindowFill::uploadInBands(QSize size) {
    if (!x_ || size.isEmpty() || size.width() > 0xffff || size.height() > 0xffff)
        return nullptr;
    xcb_connection_t* c = x_->connection();
    const xcb_screen_t* screen = rgb32Root(c, x_->root());
    if (!screen)
        return nullptr;
    return std::make_unique<X11Bands>(c, screen->root, screen->root_depth, size);
}

bool X11WindowFill::fill(quint64 windowId, const Uploaded& picture) {
    return fillAround(windowId, picture, {});
}

bool X11WindowFill::fillAround(quint64 windowId, const Uploaded& picture, const QRegion& keep) {
    const auto* p = dynamic_cast<const X11Uploaded*>(&picture);
    if (!x_ || !windowId || !p || p->connection() != x_->connection())
        return false;
    xcb_connection_t* c = x_->connection();
    const auto w = xcb_window_t(windowId);
    const auto geometryCookie = xcb_get_geometry(c, w);
    const auto attributesCookie = xcb_get_window_attributes(c, w);
    const auto g = owned(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const auto a = owned(xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    // The server does not stretch it over a window of another size.
    if (!g || !a || g->depth != p->depth() || QSize(g->width, g->height) != p->size() ||
        !takesRgb32(xcb_get_setup(c), a->visual, g->depth))
        return false;
    return setBackground(c, w, XCB_CW_BACK_PIXMAP, p->pixmap(), keep, p->size());
}

} // namespace brelwick
