#include "lock/JpegBands.h"

#include <QFile>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <sys/mman.h>

namespace brelwick {
namespace {

constexpr int kBandRows = 64;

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

// Everything the decode touches lives here, made before setjmp: a longjmp skips no
// destructor of its own.
struct Decode {
    jpeg_decompress_struct info{};
    Errors errors{};
    QImage image;
    bool created = false;
    ~Decode() {
        if (created)
            jpeg_destroy_decompress(&info);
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

bool run(Decode& d, const uchar* bytes, qint64 length, QSize size,
         const std::function<JpegBand()>& start) {
    jpeg_decompress_struct* info = &d.info;
    info->err = jpeg_std_error(&d.errors);
    d.errors.error_exit = leave;
    d.errors.output_message = quiet;
    if (setjmp(d.errors.jump))
        return false;
    jpeg_create_decompress(info);
    d.created = true;
    jpeg_mem_src(info, bytes, static_cast<unsigned long>(length));
    if (!prepare(d, size))
        return false;
    const JpegBand band = start();
    if (!band)
        return false;
    d.image = freshImage(size);
    if (d.image.isNull())
        return false;
    jpeg_start_decompress(info);
    const int height = int(info->output_height);
    JSAMPROW rows[kBandRows];
    while (int(info->output_scanline) < height) {
        const int first = int(info->output_scanline);
        const int count = std::min(kBandRows, height - first);
        for (int i = 0; i < count; ++i)
            rows[i] = d.image.scanLine(first + i);
        for (int done = 0; done < count;) {
            const int read = int(jpeg_read_scanlines(info, rows + done, JDIMENSION(count - done)));
            if (read <= 0)
                return false;
            done += read;
        }
        band(d.image, first, count);
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

std::optional<QImage> decodeJpegInBands(const QString& path, QSize size,
                                        const std::function<JpegBand()>& start) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return std::nullopt;
    const uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return std::nullopt;
    auto d = std::make_unique<Decode>();
    if (!run(*d, bytes, file.size(), size, start))
        return std::nullopt;
    return std::move(d->image);
}

} // namespace brelwick
