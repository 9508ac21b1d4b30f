// The icons drawn at build time, read back the way an icon theme reads them.
#include "drawing/EyeMark.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

const QString kId = QStringLiteral("com.tarvenox.brelwick");

QString iconsDir() {
    return QString::fromLocal8Bit(std::getenv("BRELWICK_ICONS_DIR"));
}

QString iconPath(const QString& folder, const QString& name) {
    return iconsDir() + QStringLiteral("/hicolor/") + folder + QStringLiteral("/apps/") + name;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList complaints;

// Anything Qt says while it reads or draws an icon means the file is not clean.
QImage renderSvg(const QByteArray& svg, int size) {
    complaints.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { complaints << text; });
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    } else {
        image = QImage();
    }
    qInstallMessageHandler(previous);
    return image;
}

// The mean difference of two equally sized pictures over all channels, 0..255,
// and the share of pixels whose alpha differs by more than a quarter.
struct Difference {
    double mean = 255;
    double farOff = 1;
};

Difference compare(const QImage& a, const QImage& b, bool alphaOnly) {
    if (a.size() != b.size() || a.isNull())
        return {};
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int far = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            const int da = std::abs(qAlpha(p) - qAlpha(q));
            far += da > 64;
            sum += alphaOnly ? da
                             : (da + std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                                std::abs(qBlue(p) - qBlue(q))) /
                                   4.0;
        }
    const double pixels = double(x.width()) * x.height();
    return {sum / pixels, far / pixels};
}

// What a theme does to a symbolic icon before drawing it: every shape gets the
// fill of the panel's text colour, whatever fill it said.
QByteArray recolourAsATheme(QByteArray svg) {
    return svg.replace("fill=\"none\"", "fill=\"#ff0000\"")
        .replace("fill=\"#2e3436\"", "fill=\"#ff0000\"");
}

} // namespace

TEST(Icons, PngAtEverySizeIsTheSizeItsFolderSays) {
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1x%1").arg(size);
        const QImage image(iconPath(folder, kId + QStringLiteral(".png")));
        ASSERT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel()) << size;
    }
}

TEST(Icons, TheLauncherIconIsTheOpenEyeOnADarkDisc) {
    const QImage image = QImage(iconPath(QStringLiteral("256x256"), kId + QStringLiteral(".png")))
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    auto at = [&](double x, double y) { return image.pixel(int(x * 2.56), int(y * 2.56)); };
    EXPECT_EQ(qAlpha(at(1, 1)), 0);    // outside the disc
    EXPECT_GT(qGray(at(50, 50)), 240); // the pupil, white
    EXPECT_EQ(qAlpha(at(50, 50)), 255);
    EXPECT_LT(qGray(at(50, 25)), 100); // the disc between ring and lid
    EXPECT_EQ(qAlpha(at(50, 25)), 255);
    EXPECT_GT(qGray(at(50, 9)), 240); // the ring
}

TEST(Icons, ScalableSvgDrawsWhatThePngsShow) {
    const QByteArray svg =
        readAll(iconPath(QStringLiteral("scalable"), kId + QStringLiteral(".svg")));
    ASSERT_FALSE(svg.isEmpty());
    for (const int size : {48, 256}) {
        const QString folder = QStringLiteral("%1x%1").arg(size);
        const QImage png(iconPath(folder, kId + QStringLiteral(".png")));
        const Difference d = compare(renderSvg(svg, size), png, false);
        EXPECT_EQ(complaints, QStringList()) << size;
        EXPECT_LT(d.mean, 2.0) << size;
        EXPECT_LT(d.farOff, 0.01) << size;
    }
}

TEST(Icons, SymbolicIconsKeepTheirShapeWhenAThemeRecoloursThem) {
    // The tray names the open eye while keep-awake is on and the closed one while it is off.
    for (const auto& [suffix, t] : {std::pair{"-symbolic.svg", 1.0}, {"-closed-symbolic.svg", 0.0}}) {
        const QByteArray svg =
            readAll(iconPath(QStringLiteral("symbolic"), kId + QLatin1String(suffix)));
        ASSERT_FALSE(svg.isEmpty()) << suffix;
        // The mark itself, as the tray draws it, is the shape to keep.
        const QImage mark = brelwick::EyeMark::iconImage(64, t, Qt::black);
        for (const QByteArray& text : {svg, recolourAsATheme(svg)}) {
            const Difference d = compare(renderSvg(text, 64), mark, true);
            EXPECT_EQ(complaints, QStringList()) << suffix;
            EXPECT_LT(d.mean, 3.0) << suffix;
            EXPECT_LT(d.farOff, 0.01) << suffix;
        }
    }
}
