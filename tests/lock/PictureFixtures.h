#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

namespace brelwick::test {

/// A picture whose top quarter is red and the rest green, so turns and crops show.
inline QImage markedPicture(QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, format);
    image.fill(QColor(0, 160, 0));
    for (int y = 0; y < size.height() / 4; ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(220, 0, 0));
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format, int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

/// jpeg with an EXIF block (APP1) carrying only the orientation tag, put after SOI.
inline QByteArray withOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8); // big-endian header, first IFD at 8
    auto put16 = [&](quint16 v) {
        char b[2];
        qToBigEndian(v, b);
        tiff.append(b, 2);
    };
    auto put32 = [&](quint32 v) {
        char b[4];
        qToBigEndian(v, b);
        tiff.append(b, 4);
    };
    put16(1);           // one entry
    put16(0x0112);      // Orientation
    put16(3);           // SHORT
    put32(1);           // one value
    put16(orientation); // value, left-justified in the 4-byte field
    put16(0);
    put32(0); // no next IFD
    QByteArray segment("\xff\xe1", 2);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    char length[2];
    qToBigEndian(quint16(payload.size() + 2), length);
    segment.append(length, 2).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace brelwick::test
