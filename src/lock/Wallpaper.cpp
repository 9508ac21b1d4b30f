#include "lock/LockLook.h"

#include "lock/JpegBands.h"
#include "lock/WallpaperPixels.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace brelwick {

namespace {

QSize pixelSize(QSizeF points, qreal k) {
    return QSize(qMax(1, qRound(points.width() * k)), qMax(1, qRound(points.height() * k)));
}

// The crop of a decoded picture in whole pixels.
QRect pixelCrop(const QRectF& c, const QRect& bounds) {
    return QRect(qRound(c.x()), qRound(c.y()), qMax(1, qRound(c.width())),
                 qMax(1, qRound(c.height())))
        .intersected(bounds);
}

// Colours rows [from, to) of the crop r of picture in place.
void adjustRows(QImage& picture, const QRect& r, int from, int to) {
    const qsizetype stride = picture.bytesPerLine();
    uchar* first = picture.bits() + qsizetype(r.x()) * 4;
    for (int y = std::max(from, r.y()); y < std::min(to, r.y() + r.height()); ++y)
        pixels::adjustRow(reinterpret_cast<QRgb*>(first + y * stride), r.width());
}

// A view of the crop r of picture, which keeps the picture's buffer alive.
QImage cropView(QImage picture, const QRect& r) {
    const qsizetype stride = picture.bytesPerLine();
    uchar* first = picture.bits() + r.y() * stride + qsizetype(r.x()) * 4;
    auto* keep = new QImage(std::move(picture));
    return QImage(
        first, r.width(), r.height(), stride, QImage::Format_RGB32,
        [](void* p) { delete static_cast<QImage*>(p); }, keep);
}

// The crop lies in place inside the decoded picture: colour it there and hand out a
// view of those rows.
QImage adjustInPlace(QImage picture, const QRect& r) {
    adjustRows(picture, r, r.y(), r.y() + r.height());
    return cropView(std::move(picture), r);
}

// Bilinear resampling of r into a new image of size out, coloured on the way.
QImage adjustScaled(const QImage& picture, const QRect& r, QSize out) {
    QImage result(out, QImage::Format_RGB32);
    if (result.isNull())
        return result;
    struct Tap {
        int i0, i1, w; // w: weight of i1 out of 256
    };
    auto taps = [](int from, int length, int count) {
        std::vector<Tap> t(static_cast<size_t>(count));
        const double step = double(length) / count;
        for (int i = 0; i < count; ++i) {
            const double s = qBound(0.0, (i + 0.5) * step - 0.5, double(length - 1));
            const int i0 = int(s);
            t[size_t(i)] = {from + i0, from + qMin(i0 + 1, length - 1), int((s - i0) * 256.0)};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(r.x(), r.width(), out.width());
    const std::vector<Tap> ys = taps(r.y(), r.height(), out.height());
    auto mix = [](QRgb a, QRgb b, int w) {
        const uint rb = ((a & 0xff00ff) * uint(256 - w) + (b & 0xff00ff) * uint(w)) >> 8;
        const uint g = (((a >> 8) & 0xff00ff) * uint(256 - w) + ((b >> 8) & 0xff00ff) * uint(w));
        return (rb & 0xff00ff) | (g & 0xff00ff00);
    };
    for (int y = 0; y < out.height(); ++y) {
        const Tap ty = ys[size_t(y)];
        const auto* top = reinterpret_cast<const QRgb*>(picture.constScanLine(ty.i0));
        const auto* bottom = reinterpret_cast<const QRgb*>(picture.constScanLine(ty.i1));
        auto* dst = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const Tap tx = xs[size_t(x)];
            const QRgb upper = mix(top[tx.i0], top[tx.i1], tx.w);
            const QRgb lower = mix(bottom[tx.i0], bottom[tx.i1], tx.w);
            dst[x] = mix(upper, lower, ty.w);
        }
        pixels::adjustRow(dst, out.width());
    }
    return result;
}

// picture turned upright, decoded as small as the screens of pixel sizes allow. bands,
// when given, is asked with the size the picture decodes at for what to do with each band
// of its rows as they come; banded tells whether the result's rows went through it.
using BandsFor = std::function<JpegBand(QSize decoded)>;
std::optional<QImage> decode(const QString& picture, const QList<QSize>& pixels,
                             const BandsFor& bands = {}, bool* banded = nullptr) {
    QImageReader reader(picture);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && stored.isEmpty())
        return std::nullopt;
    if (stored.isValid()) {
        // The reader scales in stored orientation and turns the picture afterwards.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize scaled = LockLook::decodeSize(upright, pixels);
        if (scaled != upright)
            reader.setScaledSize(turned ? scaled.transposed() : scaled);
        // Banded only where Qt's reader would neither turn nor resample the picture.
        if (bands && reader.format() == "jpeg" &&
            reader.transformation() == QImageIOHandler::TransformationNone) {
            if (std::optional<QImage> image =
                    decodeJpegInBands(picture, scaled, [&] { return bands(scaled); })) {
                *banded = true;
                return image;
            }
        }
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (!stored.isValid()) {
        // A format that cannot tell its size beforehand is decoded whole, then scaled.
        const QSize scaled = LockLook::decodeSize(image.size(), pixels);
        if (scaled != image.size())
            image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

QImage LockLook::wallpaper(QSizeF points, qreal k, const std::optional<QString>& picture) {
    if (!picture || picture->isEmpty())
        return dimmed(std::nullopt, points, k);
    return dimmed(thumbnail(*picture, points, k), points, k);
}

QList<QImage> LockLook::wallpapers(const QList<WallpaperSource>& screens, Bands* bands) {
    QList<QImage> result(screens.size());
    QList<bool> done(screens.size(), false);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (done[i])
            continue;
        const std::optional<QString>& picture = screens[i].picture;
        if (!picture || picture->isEmpty()) {
            result[i] = dimmed(std::nullopt, screens[i].points, screens[i].k);
            done[i] = true;
            continue;
        }
        QList<qsizetype> showing;
        QList<QSize> pixels;
        for (qsizetype j = i; j < screens.size(); ++j) {
            const WallpaperSource& s = screens[j];
            if (!done[j] && s.picture == picture && !s.points.isEmpty() && s.k > 0) {
                showing.append(j);
                pixels.append(pixelSize(s.points, s.k));
            }
        }
        // Screens of one size show the same pixels: one image, shared (mirrored or
        // matching monitors would otherwise hold a full-screen copy each).
        QList<qsizetype> distinct;
        for (const qsizetype j : std::as_const(showing)) {
            const WallpaperSource& s = screens[j];
            const auto same = std::find_if(distinct.cbegin(), distinct.cend(), [&](qsizetype d) {
                return screens[d].points == s.points && screens[d].k == s.k;
            });
            if (same == distinct.cend())
                distinct.append(j);
        }
        // A picture shown at one size only, whose crop needs no resampling, is coloured
        // band by band in the decoded buffer and handed on as it comes; a second size
        // would be resampled from rows already coloured.
        BandsFor bandsFor;
        QRect bandCrop;
        if (bands && distinct.size() == 1) {
            bandsFor = [&bandCrop, bands, s = screens[distinct.first()]](QSize size) -> JpegBand {
                const QRect r =
                    pixelCrop(cropRect(QSizeF(size), s.points.width() / s.points.height()),
                              QRect(QPoint(0, 0), size));
                if (r.size() != pixelSize(s.points, s.k) || !bands->begin(r.size()))
                    return {};
                bandCrop = r;
                return [bands, r](QImage& image, int first, int count) {
                    adjustRows(image, r, first, first + count);
                    const int from = std::max(first, r.y());
                    const int to = std::min(first + count, r.y() + r.height());
                    if (from < to)
                        bands->rows(from - r.y(),
                                    QImage(image.constScanLine(from) + qsizetype(r.x()) * 4,
                                           r.width(), to - from, image.bytesPerLine(),
                                           QImage::Format_RGB32));
                };
            };
        }
        bool banded = false;
        std::optional<QImage> decoded = decode(*picture, pixels, bandsFor, &banded);
        if (banded) {
            QImage& only = result[distinct.first()];
            only = cropView(std::move(*decoded), bandCrop);
            only.setDevicePixelRatio(screens[distinct.first()].k);
            done[distinct.first()] = true;
        }
        for (const qsizetype j : std::as_const(showing)) {
            const WallpaperSource& s = screens[j];
            const auto same = std::find_if(showing.cbegin(), showing.cend(), [&](qsizetype d) {
                return done[d] && screens[d].points == s.points && screens[d].k == s.k;
            });
            if (same != showing.cend()) {
                result[j] = result[*same];
                done[j] = true;
                continue;
            }
            std::optional<Thumbnail> t;
            if (decoded) {
                const QRectF crop =
                    cropRect(QSizeF(decoded->size()), s.points.width() / s.points.height());
                // The last screen may colour the decoded buffer itself.
                t = Thumbnail{j == distinct.last() ? std::move(*decoded) : *decoded, crop};
            }
            result[j] = dimmed(std::move(t), s.points, s.k);
            done[j] = true;
        }
        if (!done[i]) { // an empty screen
            result[i] = dimmed(std::nullopt, screens[i].points, screens[i].k);
            done[i] = true;
        }
        if (banded) {
            bands->done(showing);
            bands = nullptr; // one picture a call
        }
    }
    return result;
}

std::optional<LockLook::Thumbnail> LockLook::thumbnail(const QString& picture, QSizeF points,
                                                       qreal k) {
    if (points.isEmpty() || !(k > 0))
        return std::nullopt;
    std::optional<QImage> image = decode(picture, {pixelSize(points, k)});
    if (!image)
        return std::nullopt;
    const QRectF crop = cropRect(QSizeF(image->size()), points.width() / points.height());
    return Thumbnail{std::move(*image), crop};
}

QSize LockLook::decodeSize(QSize stored, const QList<QSize>& screenPixels) {
    if (stored.isEmpty())
        return stored;
    // The crop of a picture wider than the screen spans its height, of a narrower one its
    // width: the larger of the two ratios makes the crop cover the screen either way.
    double f = 0;
    for (const QSize& p : screenPixels)
        f = std::max({f, double(p.width()) / stored.width(), double(p.height()) / stored.height()});
    if (f >= 1 || f <= 0)
        return stored;
    // Never a pixel short of the screen because of rounding.
    auto side = [f](int s) { return qBound(1, int(std::ceil(s * f - 1e-6)), s); };
    return QSize(side(stored.width()), side(stored.height()));
}

QRectF LockLook::cropRect(QSizeF extent, qreal aspect) {
    const qreal w = extent.width(), h = extent.height();
    if (w / h > aspect) {
        const qreal cropWidth = h * aspect;
        return QRectF((w - cropWidth) * 0.5, 0, cropWidth, h);
    }
    const qreal cropHeight = w / aspect;
    return QRectF(0, (h - cropHeight) * 0.5, w, cropHeight);
}

QImage LockLook::dimmed(std::optional<Thumbnail> picture, QSizeF points, qreal k) {
    if (!picture || picture->image.isNull() || points.isEmpty() || !(k > 0))
        return gradientBackground(points, k);
    QImage image = std::move(picture->image);
    const QRect r = pixelCrop(picture->crop, image.rect());
    if (r.isEmpty())
        return gradientBackground(points, k);
    // Other formats, rare for pictures, cost one conversion; translucent ones are shown
    // over black, as an opaque screen would.
    if (image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_RGB32);
        if (image.format() != QImage::Format_RGB32)
            return gradientBackground(points, k);
    }
    const QSize out = pixelSize(points, k);
    QImage result =
        r.size() == out ? adjustInPlace(std::move(image), r) : adjustScaled(image, r, out);
    if (result.isNull())
        return gradientBackground(points, k);
    result.setDevicePixelRatio(k);
    return result;
}

QImage LockLook::gradientBackground(QSizeF points, qreal k) {
    if (!(k > 0))
        k = 1;
    QImage image(pixelSize(points, k), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(k);
    // -60 degrees is measured counter-clockwise from +x with y pointing up, so the colour
    // runs right and down: (cos, sin) = (0.5, -0.866). With Qt's y pointing down the same
    // direction is (0.5, +0.866). The start colour sits on the top-left corner and the end
    // colour on the bottom-right one, the corners that line extends to first and last.
    const QPointF direction(0.5, std::sqrt(3.0) / 2.0);
    const qreal length = points.width() * direction.x() + points.height() * direction.y();
    QLinearGradient gradient(QPointF(0, 0), direction * length);
    gradient.setColorAt(0, QColor::fromRgbF(0.20f, 0.33f, 0.62f));
    gradient.setColorAt(1, QColor::fromRgbF(0.55f, 0.38f, 0.62f));
    QPainter painter(&image);
    painter.fillRect(QRectF(QPointF(0, 0), points), gradient);
    return image;
}

QRgb LockLook::colorControls(QRgb color) {
    return pixels::adjust(color);
}

} // namespace brelwick
