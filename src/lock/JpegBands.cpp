#include "lock/JpegBands.h"

#include <QFile>

#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <jpeglib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace brelwick {
namespace {

constexpr int kBandRows = 64;
// A screen-sized picture in some fifty reads rather than libjpeg's 4 KB ones.
constexpr std::size_t kReadBuffer = 64 * 1024;

struct Errors : jpeg_error_mgr {
    std::jmp_buf jump;
};

extern "C" void leave(j_common_ptr info) {
    std::longjmp(static_cast<Errors*>(info->err)->jump, 1);
}

extern "C" void quiet(j_common_ptr) {}

struct Mapping {
    void* base;
    std::size_t length;
};

// A fresh buffer costs a page fault per 4 KB page on first touch, which on a screen-sized
// picture takes longer than a good part of the decode; in huge pages it takes a few.
QImage freshImage(QSize size) {
    const qsizetype stride = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(size.height());
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (bytes < kHuge)
        return QImage(size, QImage::Format_RGB32);
    const std::size_t length = bytes + kHuge;
    void* base =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return QImage(size, QImage::Format_RGB32);
    auto* first = reinterpret_cast<uchar*>((reinterpret_cast<std::uintptr_t>(base) + kHuge - 1) &
                                           ~std::uintptr_t(kHuge - 1));
    ::madvise(first, bytes, MADV_HUGEPAGE);
    return QImage(
        first, size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* m) {
            const auto* mapping = static_cast<Mapping*>(m);
            ::munmap(mapping->base, mapping->length);
            delete mapping;
        },
        new Mapping{base, length});
}

// Makes the pages of [bits, bits + bytes) from the top down without writing to them, so
// that a decode filling them meanwhile loses nothing.
void prefault(uchar* bits, std::size_t bytes) {
    constexpr std::size_t kChunk = std::size_t(2) << 20;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(bits) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(bits) + bytes) & ~(page - 1);
    for (std::uintptr_t at = begin; at < end; at += kChunk)
        if (::madvise(reinterpret_cast<void*>(at), std::min(kChunk, end - at), MADV_POPULATE_WRITE))
            return; // an older kernel: the decode makes them
}

// Hands each band of rows to the callback, in order, on a thread of its own: colouring a
// band and sending it overlap the decoding of the next, which alone sets the pace. Without
// a thread to be had, the bands are handed on at once.
class BandWorker {
public:
    BandWorker(JpegBand band, QImage& image) : band_(std::move(band)), image_(image) {
        // The decode faults in the image's pages as it goes unless they are there already:
        // this thread makes them ahead of it while no band has come yet.
        try {
            thread_ =
                std::thread([this, bits = image.bits(), bytes = std::size_t(image.sizeInBytes())] {
                    prefault(bits, bytes);
                    work();
                });
        } catch (const std::system_error&) {
        }
    }
    // A decode that failed midway: the bands still queued go nowhere.
    ~BandWorker() {
        {
            const std::lock_guard lock(mutex_);
            queue_.clear();
        }
        finish();
    }
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    void push(int first, int count) {
        if (!thread_.joinable()) {
            band_(image_, first, count);
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            queue_.emplace_back(first, count);
        }
        wake_.notify_one();
    }

    /// Returns once every band pushed has been handed on.
    void finish() {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            const auto [first, count] = queue_.front();
            queue_.pop_front();
            lock.unlock();
            band_(image_, first, count);
            lock.lock();
        }
    }

    JpegBand band_;
    QImage& image_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<int, int>> queue_;
    bool done_ = false;
    std::thread thread_;
};

// Everything the decode touches lives here, made before setjmp: a longjmp skips no
// destructor of its own.
struct Decode {
    jpeg_decompress_struct info{};
    Errors errors{};
    JpegBand band;
    QImage image;
    // After the image: it is done with the rows before they go.
    std::optional<BandWorker> bands;
    std::FILE* file = nullptr;
    bool created = false;
    ~Decode() {
        if (created)
            jpeg_destroy_decompress(&info);
        if (file)
            std::fclose(file);
    }
};

// Reads the header and sets the scale as Qt's reader does for a scaled size; false when
// the picture would come out other than size, or not as RGB32 from three components.
bool prepare(Decode& d, QSize size) {
    jpeg_decompress_struct* info = &d.info;
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info->num_components != 3 ||
        (info->jpeg_color_space != JCS_YCbCr && info->jpeg_color_space != JCS_RGB))
        return false;
    const QSize stored(int(info->image_width), int(info->image_height));
    if (stored.isEmpty() || size.isEmpty())
        return false;
    if (size != stored) {
        const double f = std::min(double(stored.width()) / size.width(),
                                  double(stored.height()) / size.height());
        info->scale_num = qBound(1, int(std::ceil(8 / f)), 8);
        info->scale_denom = 8;
    }
    info->out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(info);
    return QSize(int(info->output_width), int(info->output_height)) == size;
}

bool run(Decode& d, QSize size, const std::function<JpegBand()>& start) {
    jpeg_decompress_struct* info = &d.info;
    info->err = jpeg_std_error(&d.errors);
    d.errors.error_exit = leave;
    d.errors.output_message = quiet;
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(info);
    d.created = true;
    jpeg_stdio_src(info, d.file);
    if (!prepare(d, size))
        return false;
    d.band = start();
    if (!d.band)
        return false;
    d.image = freshImage(size);
    if (d.image.isNull())
        return false;
    // The rows are reached through these alone from here on: the worker has the image.
    uchar* const bits = d.image.bits();
    const qsizetype stride = d.image.bytesPerLine();
    d.bands.emplace(std::move(d.band), d.image);
    jpeg_start_decompress(info);
    const int height = int(info->output_height);
    JSAMPROW rows[kBandRows];
    while (int(info->output_scanline) < height) {
        const int first = int(info->output_scanline);
        const int count = std::min(kBandRows, height - first);
        for (int i = 0; i < count; ++i)
            rows[i] = bits + (first + i) * stride;
        for (int done = 0; done < count;) {
            const int read = int(jpeg_read_scanlines(info, rows + done, JDIMENSION(count - done)));
            if (read <= 0)
                return false;
            done += read;
        }
        d.bands->push(first, count);
    }
    jpeg_finish_decompress(info);
    d.bands->finish();
    return true;
}

} // namespace

std::optional<QImage> decodeJpegInBands(const QString& path, QSize size,
                                        const std::function<JpegBand()>& start) {
    auto d = std::make_unique<Decode>();
    // Read, not mapped: a picture rewritten in place meanwhile (cp over it) would make
    // every page past its new end a SIGBUS. Read, it just ends early.
    d->file = std::fopen(QFile::encodeName(path).constData(), "rbe");
    if (!d->file || std::setvbuf(d->file, nullptr, _IOFBF, kReadBuffer) != 0)
        return std::nullopt;
    if (!run(*d, size, start))
        return std::nullopt;
    return std::move(d->image);
}

} // namespace brelwick
