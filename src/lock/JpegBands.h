#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace brelwick {

/// Called after each band of rows is decoded: the image so far and the band's rows
/// [first, first + count), which the callee may change in place. Bands come in order, on
/// a thread of their own while the next rows decode, and all before the decode returns.
using JpegBand = std::function<void(QImage& image, int first, int count)>;

/// The JPEG at path decoded at size, a band of rows at a time, pixel for pixel as Qt's own
/// reader decodes it at that scaled size; nothing when the file is not a colour JPEG that
/// libjpeg scales to exactly size, or is broken (then the caller decodes it as usual).
/// start is asked for the band callback once the header showed that it can be done; no
/// callback declines.
std::optional<QImage> decodeJpegInBands(const QString& path, QSize size,
                                        const std::function<JpegBand()>& start);

} // namespace brelwick
