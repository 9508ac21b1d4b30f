#pragma once

#include <QRegion>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>

class QImage;
struct wl_buffer;
struct wl_shm;
struct wl_surface;

namespace brelwick {

/// A shared-memory buffer of size pixels in format, whose memory the compositor holds from
/// here on (its fd is closed); null when the memory cannot be had. All zero to begin with.
wl_buffer* shmBuffer(wl_shm* shm, QSize size, uint32_t format);

/// The frames of one surface, drawn into two shared-memory buffers in turn. Each buffer
/// catches up on only what changed since it was last drawn, and is mapped only while drawn
/// into: between frames its pages are the compositor's to show and count in no memory of
/// ours, and a frame that changes a few lines touches only those again.
class WaylandFrames {
public:
    /// paint(image, region, blank): draws region (logical coordinates) of the frame into
    /// image; blank: the buffer was never drawn into and is all zero.
    using Paint = std::function<void(QImage& image, const QRegion& region, bool blank)>;

    /// released: the compositor gave a buffer back, so a frame refused for want of one
    /// may be drawn now.
    WaylandFrames(wl_shm* shm, std::function<void()> released);
    ~WaylandFrames();
    WaylandFrames(const WaylandFrames&) = delete;
    WaylandFrames& operator=(const WaylandFrames&) = delete;

    /// Draws what changed (damage, logical) of a frame of size at scale and commits it to
    /// surface. False, nothing drawn, while the compositor holds both buffers or no memory
    /// can be had.
    bool commit(wl_surface* surface, QSize size, int scale, const QRegion& damage,
                const Paint& paint);

private:
    struct Buffer;
    Buffer* freeBuffer(QSize pixels);

    wl_shm* shm_;
    std::function<void()> released_;
    std::unique_ptr<Buffer> buffers_[2];
};

} // namespace brelwick
