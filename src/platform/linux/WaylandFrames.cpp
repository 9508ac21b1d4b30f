/*
 * Draws a surface's frames into memory shared with the compositor. commit takes an idle buffer
 * from freeBuffer, maps it, has the caller paint what the buffer lacks, unmaps it and hands it
 * over with its damage. The buffer then stays busy until the compositor's release event reaches
 * Buffer::release, which tells the owner. What a buffer misses while the other one is drawn
 * gathers in its stale region.
 */
#include "platform/linux/WaylandFrames.h"

#include <wayland-client.h>

#include <QImage>

#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace brelwick {

namespace {

int shmFile(size_t bytes) {
    // A pool's size is an int on the wire: a frame past it cannot be shared at all.
    if (bytes == 0 || bytes > size_t(std::numeric_limits<int32_t>::max()))
        return -1;
    // The file reads as zeros once ftruncate has grown it, which Buffer::blank relies on. The
    // caller owns the descriptor.
    const int fd = memfd_create("brelwick-frame", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// size must have passed shmFile, so that these int products fit: 1920 by 1080 gives a stride of
// 7680 and a pool of 8294400 bytes.
wl_buffer* bufferOver(wl_shm* shm, int fd, QSize size, uint32_t format) {
    const int stride = size.width() * 4;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, stride * size.height());
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, format);
    // The buffer keeps the pool's memory alive, so the pool itself can go at once.
    wl_shm_pool_destroy(pool);
    return buffer;
}

} // namespace

wl_buffer* shmBuffer(wl_shm* shm, QSize size, uint32_t format) {
    const int fd = shmFile(size_t(size.width()) * 4 * size_t(size.height()));
    if (fd < 0)
        return nullptr;
    wl_buffer* buffer = bufferOver(shm, fd, size, format);
    close(fd);
    return buffer;
}

struct WaylandFrames::Buffer {
    WaylandFrames* owner = nullptr;
    wl_buffer* buffer = nullptr;
    int fd = -1;
    uchar* data = nullptr;
    size_t bytes = 0;
    QSize pixels;
    int scale = 1;
    // Set on commit, cleared by release. A busy buffer is neither redrawn nor replaced, as the
    // compositor may still be reading it.
    bool busy = false;
    bool blank = true;
    // What changed since this buffer was last drawn, in logical coordinates.
    QRegion stale;

    ~Buffer() {
        if (buffer)
            wl_buffer_destroy(buffer);
        unmap();
        if (fd >= 0)
            close(fd);
    }
    uchar* map() {
        if (!data) {
            void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            data = mapped == MAP_FAILED ? nullptr : static_cast<uchar*>(mapped);
        }
        return data;
    }
    void unmap() {
        if (data)
            munmap(data, bytes);
        data = nullptr;
    }

    static void release(void* data, wl_buffer*) {
        auto* self = static_cast<Buffer*>(data);
        // Cleared before the callback, so that a commit made from inside it finds this buffer
        // free.
        self->busy = false;
        if (self->owner->released_)
            self->owner->released_();
    }
    static constexpr wl_buffer_listener listener{&release};
};

WaylandFrames::WaylandFrames(wl_shm* shm, std::function<void()> released)
    : shm_(shm), released_(std::move(released)) {}

WaylandFrames::~WaylandFrames() = default;

// An idle buffer of another size is dropped and made anew in its slot; a busy one is passed over
// until it is released.
WaylandFrames::Buffer* WaylandFrames::freeBuffer(QSize pixels) {
    for (auto& b : buffers_) {
        if (b && b->pixels != pixels && !b->busy)
            b.reset();
        if (!b) {
            const size_t bytes = size_t(pixels.width()) * 4 * size_t(pixels.height());
            const int fd = shmFile(bytes);
            if (fd < 0)
                return nullptr;
            b = std::make_unique<Buffer>();
            b->owner = this;
            b->fd = fd;
            b->bytes = bytes;
            b->pixels = pixels;
            b->buffer = bufferOver(shm_, fd, pixels, WL_SHM_FORMAT_XRGB8888);
            wl_buffer_add_listener(b->buffer, &Buffer::listener, b.get());
            return b.get();
        }
        if (!b->busy)
            return b.get();
    }
    return nullptr;
}

bool WaylandFrames::commit(wl_surface* surface, QSize size, int scale, const QRegion& damage,
                           const Paint& paint) {
    const QRect whole(QPoint(), size);
    Buffer* b = freeBuffer(size * scale);
    if (!b || !b->map())
        return false;
    // stale is in logical coordinates, so it means nothing under another scale: the whole frame is
    // drawn again.
    if (b->scale != scale || b->blank)
        b->stale = whole;
    b->scale = scale;
    const QRegion changed = damage & whole;
    const QRegion region = changed | b->stale;
    b->stale = {};
    {
        // The image only borrows the mapping, so its scope ends before unmap.
        QImage image(b->data, b->pixels.width(), b->pixels.height(), b->pixels.width() * 4,
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        paint(image, region, b->blank);
    }
    b->unmap();
    b->blank = false;
    // The other buffer lacks only what changed now; what this one caught up on, it has.
    for (auto& other : buffers_)
        if (other && other.get() != b)
            other->stale += changed;
    wl_surface_set_buffer_scale(surface, scale);
    wl_surface_attach(surface, b->buffer, 0, 0);
    // Buffer damage is in pixels: at scale 2, a logical rectangle at 10,5 of 20 by 8 becomes one
    // at 20,10 of 40 by 16.
    for (const QRect& r : region)
        wl_surface_damage_buffer(surface, r.x() * scale, r.y() * scale, r.width() * scale,
                                 r.height() * scale);
    b->busy = true;
    wl_surface_commit(surface);
    return true;
}

} // namespace brelwick
