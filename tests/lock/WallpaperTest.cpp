#include "lock/LockLook.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"

#include "lock/PictureFixtures.h"
#include "support/FakeWorkspace.h"
#include "support/TempDir.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <functional>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

using test::encoded;
using test::markedPicture;
using test::withOrientation;

const QSizeF kScreen(1440, 900);
constexpr qreal kScale = 2;

bool near(QColor c, int r, int g, int b, int tolerance) {
    return qAbs(c.red() - r) <= tolerance && qAbs(c.green() - g) <= tolerance &&
           qAbs(c.blue() - b) <= tolerance;
}

QString describe(QColor c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

struct PictureCase {
    const char* name;
    std::function<QByteArray()> bytes;
    QSize thumbnail;
    QRectF crop;
};

class WallpaperPictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(WallpaperPictures, DecodesAtScreenSizeAndCropsToItsAspect) {
    const PictureCase& c = GetParam();
    test::TempDir dir;
    dir.write(QStringLiteral("picture"), c.bytes());
    const QString path = dir.file(QStringLiteral("picture"));

    const auto thumbnail = LockLook::thumbnail(path, kScreen, kScale);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->image.size(), c.thumbnail);
    EXPECT_EQ(thumbnail->crop, c.crop);

    const QImage wallpaper = LockLook::wallpaper(kScreen, kScale, path);
    EXPECT_EQ(wallpaper.size(), QSize(2880, 1800));
    EXPECT_EQ(wallpaper.devicePixelRatio(), kScale);
    EXPECT_NE(wallpaper, LockLook::gradientBackground(kScreen, kScale));
}

INSTANTIATE_TEST_SUITE_P(
    Screen1440x900at2, WallpaperPictures,
    ::testing::Values(
        PictureCase{"Wide",
                    [] {
                        return encoded(markedPicture({4000, 2000}), "JPEG");
                    },
                    QSize(2880, 1440), QRectF(288, 0, 2304, 1440)},
        PictureCase{"Tall",
                    [] {
                        return encoded(markedPicture({1000, 2000}), "JPEG");
                    },
                    QSize(1440, 2880), QRectF(0, 990, 1440, 900)},
        // Stored lying on its side; orientation 6 turns it a quarter clockwise.
        PictureCase{"TurnedByExif",
                    [] {
                        return withOrientation(encoded(markedPicture({2000, 1000}), "JPEG"), 6);
                    },
                    QSize(1440, 2880), QRectF(0, 990, 1440, 900)},
        // Decoded in full it would pass the reader's allocation limit.
        PictureCase{
            "Huge",
            [] {
                return encoded(markedPicture({9000, 8000}, QImage::Format_Grayscale8), "JPEG", 50);
            },
            QSize(2880, 2560), QRectF(0, 380, 2880, 1800)},
        // Smaller than the screen: enlarged to it.
        PictureCase{"SmallPng",
                    [] {
                        return encoded(markedPicture({800, 500}), "PNG");
                    },
                    QSize(2880, 1800), QRectF(0, 0, 2880, 1800)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wallpaper, ExifOrientationTurnsThePictureUpright) {
    test::TempDir dir;
    dir.write(QStringLiteral("turned.jpg"),
              withOrientation(encoded(markedPicture({2000, 1000}), "JPEG"), 6));
    const auto thumbnail =
        LockLook::thumbnail(dir.file(QStringLiteral("turned.jpg")), kScreen, kScale);
    ASSERT_TRUE(thumbnail.has_value());
    // The red top edge of the stored picture ends on the right.
    const QImage& image = thumbnail->image;
    const int mid = image.height() / 2;
    EXPECT_GT(image.pixelColor(image.width() - 5, mid).red(), 150);
    EXPECT_LT(image.pixelColor(5, mid).red(), 60);
}

TEST(Wallpaper, HugePictureIsBeyondAFullDecode) {
    test::TempDir dir;
    dir.write(QStringLiteral("huge.jpg"),
              encoded(markedPicture({9000, 8000}, QImage::Format_Grayscale8), "JPEG", 50));
    QImageReader reader(dir.file(QStringLiteral("huge.jpg")));
    QImage full;
    if (reader.read(&full))
        GTEST_SKIP() << "this Qt decodes the picture in full; the case proves nothing here";
    EXPECT_TRUE(LockLook::thumbnail(dir.file(QStringLiteral("huge.jpg")), kScreen, kScale));
}

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray giantPngHeader() {
    QByteArray ihdr("IHDR", 4);
    char field[4];
    qToBigEndian(quint32(60000), field);
    ihdr.append(field, 4).append(field, 4);
    ihdr.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
    png.append(ihdr);
    qToBigEndian(crc32(ihdr), field);
    png.append(field, 4);
    png.append("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

struct BrokenCase {
    const char* name;
    std::function<QByteArray()> bytes; // null: no file at all
};

class WallpaperBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(WallpaperBroken, FallsBackToTheGradient) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("picture.jpg"));
    if (GetParam().bytes)
        dir.write(QStringLiteral("picture.jpg"), GetParam().bytes());
    EXPECT_FALSE(LockLook::thumbnail(path, kScreen, kScale).has_value());
    EXPECT_EQ(LockLook::wallpaper(kScreen, kScale, path),
              LockLook::gradientBackground(kScreen, kScale));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, WallpaperBroken,
    ::testing::Values(BrokenCase{"Missing", nullptr},
                      BrokenCase{"Garbage", [] { return QByteArray(4096, '\x5a'); }},
                      BrokenCase{
                          "JpegHeaderThenGarbage",
                          [] { return QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(64, 'x'); }},
                      BrokenCase{"Empty", [] { return QByteArray(); }},
                      // A PNG that claims 60000 x 60000 pixels and holds none.
                      BrokenCase{"PngClaimingGiantSize", [] { return giantPngHeader(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wallpaper, NoPictureGivesTheGradient) {
    const QImage gradient = LockLook::gradientBackground(kScreen, kScale);
    EXPECT_EQ(LockLook::wallpaper(kScreen, kScale, std::nullopt), gradient);
    EXPECT_EQ(LockLook::wallpaper(kScreen, kScale, QString()), gradient);
}

struct ColourCase {
    QColor in;
    QColor out; // worked out by hand: 1.1 c - 0.1 L - 15.3, rounded and clamped
};

class ColourControls : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourControls, BrightnessAndSaturation) {
    const ColourCase& c = GetParam();
    const QColor direct = QColor::fromRgb(LockLook::colorControls(c.in.rgb()));
    EXPECT_EQ(direct, c.out) << describe(direct).toStdString();

    // The same through a whole picture, coloured in place and while enlarged.
    test::TempDir dir;
    QImage solid(320, 200, QImage::Format_RGB32);
    solid.fill(c.in);
    dir.write(QStringLiteral("solid.png"), encoded(solid, "PNG"));
    for (const QSizeF points : {QSizeF(160, 100), QSizeF(320, 200)}) {
        const QImage w = LockLook::wallpaper(points, 2, dir.file(QStringLiteral("solid.png")));
        for (const QPoint p : {QPoint(0, 0), QPoint(w.width() / 2, w.height() / 3),
                               QPoint(w.width() - 1, w.height() - 1)})
            EXPECT_EQ(w.pixelColor(p), c.out) << describe(w.pixelColor(p)).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(KnownColours, ColourControls,
                         ::testing::Values(ColourCase{QColor(255, 255, 255), QColor(240, 240, 240)},
                                           ColourCase{QColor(0, 0, 0), QColor(0, 0, 0)},
                                           ColourCase{QColor(128, 128, 128), QColor(113, 113, 113)},
                                           ColourCase{QColor(255, 0, 0), QColor(255, 0, 0)},
                                           ColourCase{QColor(200, 100, 50), QColor(193, 83, 28)},
                                           ColourCase{QColor(20, 40, 200), QColor(2, 24, 200)}));

TEST(Gradient, RunsFromBlueAtTopLeftToVioletAtBottomRight) {
    const QImage g = LockLook::gradientBackground(kScreen, kScale);
    EXPECT_EQ(g.size(), QSize(2880, 1800));
    EXPECT_EQ(g.devicePixelRatio(), kScale);
    const QColor start = g.pixelColor(0, 0), end = g.pixelColor(g.width() - 1, g.height() - 1);
    EXPECT_TRUE(near(start, 51, 84, 158, 2)) << describe(start).toStdString();
    EXPECT_TRUE(near(end, 140, 97, 158, 2)) << describe(end).toStdString();
}

TEST(Gradient, DirectionPointsDownwardsOnScreen) {
    // At -60 degrees the colour changes faster downwards than sideways, so on a square
    // the bottom-left corner is further along than the top-right one.
    const QImage g = LockLook::gradientBackground(QSizeF(400, 400), 1);
    const int topRight = g.pixelColor(399, 0).red(), bottomLeft = g.pixelColor(0, 399).red();
    EXPECT_NEAR(topRight, 51 + 89 * 0.366, 3);
    EXPECT_NEAR(bottomLeft, 51 + 89 * 0.634, 3);
}

class WallpaperOfScreen : public ::testing::Test {
protected:
    QString solid(const QString& name, QColor colour) {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(colour);
        dir.write(name, encoded(image, "PNG"));
        return dir.file(name);
    }

    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    QScreen* screen = QGuiApplication::primaryScreen();
};

TEST_F(WallpaperOfScreen, ShowsTheWorkspacePictureAtTheScreensSize) {
    workspace->picture = solid(QStringLiteral("white.png"), Qt::white);
    const LockLook look(prefs, {}, {workspace, nullptr});
    const QImage w = look.wallpaper(screen);
    EXPECT_EQ(w.size(), (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
    EXPECT_EQ(w.devicePixelRatio(), screen->devicePixelRatio());
    EXPECT_EQ(w.pixelColor(0, 0), QColor(240, 240, 240));
}

TEST_F(WallpaperOfScreen, OverrideComesFirst) {
    workspace->picture = solid(QStringLiteral("white.png"), Qt::white);
    LookOverrides overrides;
    overrides.wallpaperOverride = solid(QStringLiteral("grey.png"), QColor(128, 128, 128));
    const LockLook look(prefs, overrides, {workspace, nullptr});
    EXPECT_EQ(look.wallpaper(screen).pixelColor(0, 0), QColor(113, 113, 113));
    EXPECT_EQ(workspace->asked, 0);
}

TEST_F(WallpaperOfScreen, GradientWhenTheDesktopHasNoPicture) {
    const LockLook look(prefs, {}, {workspace, nullptr});
    EXPECT_EQ(look.wallpaper(screen),
              LockLook::gradientBackground(screen->geometry().size(), screen->devicePixelRatio()));
    EXPECT_EQ(workspace->asked, 1);
}

} // namespace
} // namespace brelwick
