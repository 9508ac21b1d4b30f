/*
 * Checks how a picture file becomes a background of exactly a screen's pixels. decodeSize picks
 * how large to decode, cropRect cuts to the screen's shape, and colorControls darkens and
 * saturates; a picture that cannot be read gives way to gradientBackground. wallpapers does this
 * for several screens at once, decoding a shared picture once, and can hand rows to a Bands
 * receiver while it decodes. The last group builds a LockLook object, which finds the picture
 * itself: the override first, then the workspace's.
 */
#include "lock/LockLook.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"

#include "lock/PictureFixtures.h"
#include "support/FakeWorkspace.h"
#include "support/TempDir.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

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

// bytes is a function, so a picture is encoded when its case runs and not when the table is built.
// crop is in pixels of the decoded thumbnail.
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
    // No suffix, so the format has to be told from the content.
    const QString path = dir.file(QStringLiteral("picture"));

    const auto thumbnail = LockLook::thumbnail(path, kScreen, kScale);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->image.size(), c.thumbnail);
    EXPECT_EQ(thumbnail->crop, c.crop);

    const QImage wallpaper = LockLook::wallpaper(kScreen, kScale, path);
    EXPECT_EQ(wallpaper.size(), QSize(2880, 1800));
    EXPECT_EQ(wallpaper.devicePixelRatio(), kScale);
    // The gradient has the same size and ratio, so only this shows that the picture was used.
    EXPECT_NE(wallpaper, LockLook::gradientBackground(kScreen, kScale));
}

INSTANTIATE_TEST_SUITE_P(
    Screen1440x900at2, WallpaperPictures,
    ::testing::Values(
        PictureCase{"Wide",
                    [] {
                        // The height decides: 1800 / 2000 = 0.9 gives 3600 x 1800, and (3600 -
                        // 2880) / 2 = 360 columns go on each side.
                        return encoded(markedPicture({4000, 2000}), "JPEG");
                    },
                    QSize(3600, 1800), QRectF(360, 0, 2880, 1800)},
        PictureCase{"Tall",
                    [] {
                        // At 1000 wide it is narrower than the screen's 2880, so it is kept as
                        // stored. The crop is 1000 / 1.6 = 625 high and starts at (2000 - 625) / 2
                        // = 687.5.
                        return encoded(markedPicture({1000, 2000}), "JPEG");
                    },
                    QSize(1000, 2000), QRectF(0, 687.5, 1000, 625)},
        // Stored lying on its side; orientation 6 turns it a quarter clockwise.
        PictureCase{"TurnedByExif",
                    [] {
                        return withOrientation(encoded(markedPicture({2000, 1000}), "JPEG"), 6);
                    },
                    QSize(1000, 2000), QRectF(0, 687.5, 1000, 625)},
        // Decoded in full it would pass the reader's allocation limit.
        PictureCase{
            "Huge",
            [] {
                // The width decides: 2880 / 9000 = 0.32 is more than 1800 / 8000 = 0.225, so 8000
                // rows become 2560, and 380 go at the top and at the bottom.
                return encoded(markedPicture({9000, 8000}, QImage::Format_Grayscale8), "JPEG", 50);
            },
            QSize(2880, 2560), QRectF(0, 380, 2880, 1800)},
        // Smaller than the screen: decoded as it is, enlarged once when coloured.
        PictureCase{"SmallPng",
                    [] {
                        return encoded(markedPicture({800, 500}), "PNG");
                    },
                    QSize(800, 500), QRectF(0, 0, 800, 500)}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    QSize stored;
    QList<QSize> screens; // in pixels
    QSize decoded;
};

class DecodeSizes : public ::testing::TestWithParam<DecodeCase> {};

// The crop of the decoded picture covers every screen's pixels, so nothing is stretched
// beyond what the picture itself holds.
TEST_P(DecodeSizes, CropCoversTheScreenWithoutEnlarging) {
    const DecodeCase& c = GetParam();
    const QSize decoded = LockLook::decodeSize(c.stored, c.screens);
    EXPECT_EQ(decoded, c.decoded);
    for (const QSize& screen : c.screens) {
        const QRectF crop =
            LockLook::cropRect(QSizeF(decoded), qreal(screen.width()) / screen.height());
        // A picture kept at its stored size may be smaller than the screen, so only a reduced one
        // has to cover it. The 1e-9 leaves room for rounding in the ratio.
        if (decoded != c.stored) {
            EXPECT_GE(crop.width(), screen.width() - 1e-9) << screen.width();
            EXPECT_GE(crop.height(), screen.height() - 1e-9) << screen.height();
        }
    }
}

// The scale is the largest width or height ratio over the screens, and at most 1. PortraitMonitor:
// 1920 / 2160 beats 1080 / 3840, and 3840 * 1920 / 2160 = 3413.3 is rounded up to 3414.
// HiDpiAndPlain: 3840 / 6000 = 0.64 beats 2160 / 4000 = 0.54, giving 3840 x 2560, which covers the
// smaller screen too.
INSTANTIATE_TEST_SUITE_P(
    Pictures, DecodeSizes,
    ::testing::Values(
        DecodeCase{"WideOnWideScreen", {4000, 2000}, {{2880, 1800}}, {3600, 1800}},
        DecodeCase{"SameShape", {3840, 2160}, {{1920, 1080}}, {1920, 1080}},
        DecodeCase{"SixteenByNineOnPortraitHalf", {3840, 2160}, {{960, 1080}}, {1920, 1080}},
        DecodeCase{"PortraitMonitor", {3840, 2160}, {{1080, 1920}}, {3414, 1920}},
        DecodeCase{"TallPicture", {1000, 2000}, {{2880, 1800}}, {1000, 2000}},
        DecodeCase{"Square", {3000, 3000}, {{2560, 1440}}, {2560, 2560}},
        DecodeCase{"HiDpiAndPlain", {6000, 4000}, {{1920, 1080}, {3840, 2160}}, {3840, 2560}},
        DecodeCase{"SmallerThanScreen", {800, 500}, {{2880, 1800}}, {800, 500}},
        DecodeCase{"NoScreen", {800, 500}, {}, {800, 500}}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts the times a file is opened, as the kernel sees them.
class OpenCounter {
public:
    // The file must exist already, as the watch is put on the file itself. Non-blocking, so that
    // the read in opens ends when nothing is queued instead of waiting.
    explicit OpenCounter(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenCounter() { ::close(fd_); }
    // Empties the descriptor's queue, so a second call tells only of what came after the first.
    int opens() const {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        // An event is a fixed header followed by len bytes of name, so the step to the next one is
        // read from the event itself.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++n;
        return n;
    }

private:
    int fd_;
};

TEST(Wallpapers, ScreensShowingOnePictureDecodeItOnce) {
    test::TempDir dir;
    dir.write(QStringLiteral("a.jpg"), encoded(markedPicture({1600, 900}), "JPEG"));
    dir.write(QStringLiteral("b.png"), encoded(markedPicture({400, 300}), "PNG"));
    const QString a = dir.file(QStringLiteral("a.jpg")), b = dir.file(QStringLiteral("b.png"));
    // Made after both files are written, so that writing them is not counted.
    const OpenCounter opensOfA(a), opensOfB(b);

    // The picture a is on screens 0, 1, 4 and 5. Screen 1 is 960 x 1080 pixels, more rows than the
    // 900 in a, so a is decoded at its full 1600 x 900 for all four.
    const QList<LockLook::WallpaperSource> screens{
        {QSizeF(960, 540), 1, a}, {QSizeF(480, 540), 2, a},
        {QSizeF(300, 200), 1, b}, {QSizeF(200, 100), 1, std::nullopt},
        {QSizeF(640, 360), 1, a}, {QSizeF(960, 540), 1, a}};
    const QList<QImage> walls = LockLook::wallpapers(screens);
    // Screens of one size hold one image between them.
    EXPECT_EQ(walls[5].constBits(), walls[0].constBits());
    EXPECT_NE(walls[4].constBits(), walls[0].constBits());

    // Read before the loop below, whose call to wallpaper opens b again.
    EXPECT_EQ(opensOfA.opens(), 1);
    EXPECT_EQ(opensOfB.opens(), 1);
    ASSERT_EQ(walls.size(), screens.size());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const LockLook::WallpaperSource& s = screens[i];
        // Each the same as that screen's own wallpaper, and sized for it.
        EXPECT_EQ(walls[i].size(), (s.points * s.k).toSize()) << i;
        EXPECT_EQ(walls[i].devicePixelRatio(), s.k) << i;
        if (s.picture == a) // decoded for the sharpest of its screens: not the same pixels
            EXPECT_NE(walls[i], LockLook::gradientBackground(s.points, s.k)) << i;
        else
            EXPECT_EQ(walls[i], LockLook::wallpaper(s.points, s.k, s.picture)) << i;
    }
}

// A picture with texture everywhere, so that a pixel off by one place or one step of
// colour shows.
QImage texturedPicture(QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * x + y) % 256, (y * 5) % 256));
    return image.convertToFormat(format);
}

// Keeps the rows it is given, as the window server would.
class CollectedBands : public LockLook::Bands {
public:
    // Magenta marks the rows not yet handed over, so one left out shows when the result is
    // compared with the whole picture.
    bool begin(QSize size) override {
        ++begun;
        picture = QImage(size, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        return true;
    }
    // Rows must come from the top without gap or overlap: each call starts where the last ended,
    // so next finishes at the picture's height.
    void rows(int y, const QImage& rows) override {
        EXPECT_EQ(y, next) << "rows out of order";
        next = y + rows.height();
        // Copied line by line at 4 bytes a pixel, since line padding may differ between the two
        // images. The rows must be in a 32-bit format and as wide as begin was told.
        for (int r = 0; r < rows.height(); ++r)
            std::memcpy(picture.scanLine(y + r), rows.constScanLine(r),
                        std::size_t(rows.width()) * 4);
    }
    void done(const QList<qsizetype>& s) override { screens = s; }

    int begun = 0;
    int next = 0;
    QImage picture;
    QList<qsizetype> screens;
};

struct BandCase {
    const char* name;
    std::function<QByteArray()> bytes;
    QList<LockLook::WallpaperSource> screens; // picture: filled in with the file
    bool banded;
};

class WallpaperBands : public ::testing::TestWithParam<BandCase> {};

// The rows handed on while decoding are the wallpaper itself, pixel for pixel the same as
// the whole decode by Qt's reader gives; pictures that would be turned, resampled or shown
// at two sizes go the whole way instead.
TEST_P(WallpaperBands, RowsHandedOnAreTheWallpaperAsDecodedWhole) {
    const BandCase& c = GetParam();
    test::TempDir dir;
    dir.write(QStringLiteral("picture"), c.bytes());
    QList<LockLook::WallpaperSource> screens = c.screens;
    for (LockLook::WallpaperSource& s : screens)
        s.picture = dir.file(QStringLiteral("picture"));

    CollectedBands bands;
    const QList<QImage> banded = LockLook::wallpapers(screens, &bands);
    const QList<QImage> whole = LockLook::wallpapers(screens);
    ASSERT_EQ(banded.size(), whole.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(banded[i], whole[i]) << i;
        EXPECT_EQ(banded[i].devicePixelRatio(), whole[i].devicePixelRatio()) << i;
        // Two failed decodes would give equal gradients and pass the checks above.
        EXPECT_NE(whole[i], LockLook::gradientBackground(screens[i].points, screens[i].k)) << i;
    }
    if (!c.banded) {
        // Nothing started in the server for a picture that goes the whole way.
        EXPECT_EQ(bands.begun, 0);
        EXPECT_TRUE(bands.screens.isEmpty());
        return;
    }
    EXPECT_EQ(bands.begun, 1);
    QList<qsizetype> all;
    for (qsizetype i = 0; i < screens.size(); ++i)
        all << i;
    // One pass of rows serves all the screens, since in a banded case they share one size.
    EXPECT_EQ(bands.screens, all);
    EXPECT_EQ(bands.next, whole[0].height());
    EXPECT_EQ(bands.picture, whole[0].convertToFormat(QImage::Format_RGB32));
}

const QList<LockLook::WallpaperSource> kTwoScreens{{QSizeF(320, 180), 1, {}},
                                                   {QSizeF(320, 180), 1, {}}};

INSTANTIATE_TEST_SUITE_P(
    Pictures, WallpaperBands,
    ::testing::Values(
        // Half the size in both directions: libjpeg scales it while decoding.
        BandCase{"HalfSizeOnTwoScreens",
                 [] {
                     return encoded(texturedPicture({640, 360}), "JPEG");
                 },
                 kTwoScreens, true},
        BandCase{"TallerCroppedTopAndBottom",
                 [] {
                     // Halved to 320 x 200, of which 10 rows go at the top and 10 at the bottom;
                     // the first row handed on still counts as 0.
                     return encoded(texturedPicture({640, 400}), "JPEG");
                 },
                 kTwoScreens, true},
        BandCase{"WiderCroppedLeftAndRight",
                 [] {
                     return encoded(texturedPicture({800, 360}), "JPEG");
                 },
                 kTwoScreens, true},
        BandCase{"ScreenSized",
                 [] {
                     return encoded(texturedPicture({320, 180}), "JPEG");
                 },
                 {{QSizeF(160, 90), 2, {}}},
                 true},
        // A file cut short: its missing rows come grey, as Qt's reader makes them.
        BandCase{"CutShort",
                 [] {
                     // A JPEG's headers come first, so the size is still known and only picture
                     // data is missing.
                     const QByteArray whole = encoded(texturedPicture({640, 360}), "JPEG");
                     return whole.left(whole.size() / 2);
                 },
                 kTwoScreens, true},
        // Scaled by 3/8 then resampled to the screen.
        BandCase{"ResampledAfterDecoding",
                 [] {
                     // The screen needs 180 / 560 = 0.321 of the picture. 2/8 would be too small,
                     // and 3/8 gives 375 x 210, which still has to shrink.
                     return encoded(texturedPicture({1000, 560}), "JPEG");
                 },
                 kTwoScreens, false},
        BandCase{"TwoScreenSizes",
                 [] {
                     // Differs from HalfSizeOnTwoScreens only in the second screen, which is half
                     // as large and could not use the same rows.
                     return encoded(texturedPicture({640, 360}), "JPEG");
                 },
                 {{QSizeF(320, 180), 1, {}}, {QSizeF(160, 90), 1, {}}},
                 false},
        BandCase{"Turned",
                 [] {
                     // Upright it would be 640 x 360 and fit, but turning makes a stored row into
                     // a column, so rows cannot be passed on as they come.
                     return withOrientation(encoded(texturedPicture({360, 640}), "JPEG"), 6);
                 },
                 kTwoScreens, false},
        BandCase{"Grey",
                 [] {
                     // The same size as the first case, which is banded; the grey format alone
                     // sends it the whole way.
                     return encoded(texturedPicture({640, 360}, QImage::Format_Grayscale8), "JPEG");
                 },
                 kTwoScreens, false},
        BandCase{"Png",
                 [] {
                     return encoded(texturedPicture({640, 360}), "PNG");
                 },
                 kTwoScreens, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The desktop picture rewritten in place (cut to nothing, as `cp` over it does) while the
// lock decodes it: the rows not yet read come grey, and nothing is read past the file's end.
TEST(Wallpaper, APictureCutWhileItIsDecodedEndsGrey) {
    test::TempDir dir;
    dir.write(QStringLiteral("picture"), encoded(texturedPicture({1280, 720}), "JPEG"));
    const QString path = dir.file(QStringLiteral("picture"));
    // begin comes once the size is known but before the rows are handed on, so the file is emptied
    // in the middle of the decode.
    struct CutOnBegin : CollectedBands {
        QString path;
        bool begin(QSize size) override {
            // The file stays in place and only its bytes go. Reading it through a memory map would
            // raise SIGBUS on pages past the new end.
            EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
            return CollectedBands::begin(size);
        }
    };
    CutOnBegin bands;
    bands.path = path;
    const QList<QImage> pictures =
        LockLook::wallpapers({{QSizeF(320, 180), 2, path}, {QSizeF(320, 180), 2, path}}, &bands);
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(bands.next, 360) << "every row went on";
    // The last row is the grey libjpeg makes of data that never came, coloured as the rest.
    const QImage& p = pictures[0];
    EXPECT_EQ(p.pixel(p.width() - 1, p.height() - 1), p.pixel(0, p.height() - 1));
}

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
    // Both sides are checked because a turn the other way gives the same size but puts the red
    // edge on the left.
    EXPECT_GT(image.pixelColor(image.width() - 5, mid).red(), 150);
    EXPECT_LT(image.pixelColor(5, mid).red(), 60);
}

TEST(Wallpaper, HugePictureIsBeyondAFullDecode) {
    test::TempDir dir;
    dir.write(QStringLiteral("huge.jpg"),
              encoded(markedPicture({9000, 8000}, QImage::Format_Grayscale8), "JPEG", 50));
    QImageReader reader(dir.file(QStringLiteral("huge.jpg")));
    QImage full;
    // Tests the premise first: if Qt can hold 9000 x 8000 pixels, 288 million bytes at 4 a pixel,
    // the check below would pass even without decoding at a reduced size.
    if (reader.read(&full))
        GTEST_SKIP() << "this Qt decodes the picture in full; the case proves nothing here";
    EXPECT_TRUE(LockLook::thumbnail(dir.file(QStringLiteral("huge.jpg")), kScreen, kScale));
}

// Bitwise CRC-32 as PNG uses it: reflected polynomial, all ones to start with, inverted at the
// end. Here it runs over the 17 bytes of type and data in the header chunk.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char ch : bytes) {
        // char may be signed; without the cast a byte from 0x80 up would be widened with ones and
        // spoil the upper 24 bits.
        crc ^= quint8(ch);
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // mixed in only for a set bit, without a branch.
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray giantPngHeader() {
    // Starts at the chunk type because the CRC covers type and data but not the length, which goes
    // into png separately.
    QByteArray ihdr("IHDR", 4);
    char field[4];
    qToBigEndian(quint32(60000), field);
    ihdr.append(field, 4).append(field, 4);
    ihdr.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    // Eight bytes of signature, then the chunk length 13: two 4-byte sizes and 5 bytes more. The
    // count is passed because the literal holds zero bytes, where a plain C string would end.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
    png.append(ihdr);
    // With a correct CRC it is the claimed size, 14.4 billion bytes at 4 a pixel, that the reader
    // has to deal with, not a damaged header.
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
    // An empty function leaves the file unwritten, so path names nothing.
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

// Here c is one channel and L the luminance; the values fit weights of 0.2126, 0.7152 and 0.0722.
// For (200, 100, 50) L is 117.65, so red is 220 - 11.8 - 15.3 = 192.9, rounded to 193.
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
    // One colour all over, so enlarging mixes equal pixels and a difference can come only from the
    // colouring; PNG keeps the values exactly.
    QImage solid(320, 200, QImage::Format_RGB32);
    solid.fill(c.in);
    dir.write(QStringLiteral("solid.png"), encoded(solid, "PNG"));
    // At scale 2 the first is 320 x 200 pixels, the picture's own size, and the second 640 x 400,
    // twice that.
    for (const QSizeF points : {QSizeF(160, 100), QSizeF(320, 200)}) {
        const QImage w = LockLook::wallpaper(points, 2, dir.file(QStringLiteral("solid.png")));
        for (const QPoint p : {QPoint(0, 0), QPoint(w.width() / 2, w.height() / 3),
                               QPoint(w.width() - 1, w.height() - 1)})
            EXPECT_EQ(w.pixelColor(p), c.out) << describe(w.pixelColor(p)).toStdString();
    }
}

// Pure red meets both clamps: 280.5 - 5.4 - 15.3 = 259.8 is cut to 255, and the other channels
// fall below 0. For a grey L equals c, so only the 15.3 comes off: 128 gives 112.7, rounded to
// 113.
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
    // Red runs from 51 to 140, a span of 89, so it measures how far along a corner lies. With cos
    // 60 = 0.5 and sin 60 = 0.866 the full run is 1.366: the top right is at 0.5 / 1.366 = 0.366
    // and the bottom left at 0.866 / 1.366 = 0.634, reds of about 84 and 107.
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

    // The order matters: store is built from dir's path and prefs from store, and members are
    // destroyed in reverse, so the directory outlives both.
    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    // Shared, so a test can still read asked after handing the workspace to a LockLook.
    std::shared_ptr<test::FakeWorkspace> workspace = std::make_shared<test::FakeWorkspace>();
    QScreen* screen = QGuiApplication::primaryScreen();
};

TEST_F(WallpaperOfScreen, ShowsTheWorkspacePictureAtTheScreensSize) {
    workspace->picture = solid(QStringLiteral("white.png"), Qt::white);
    const LockLook look(prefs, {}, {workspace, nullptr});
    const QImage w = look.wallpaper(screen);
    EXPECT_EQ(w.size(), (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
    EXPECT_EQ(w.devicePixelRatio(), screen->devicePixelRatio());
    // White comes out of the colouring as 240, which the gradient's blue corner does not, so the
    // picture was really used.
    EXPECT_EQ(w.pixelColor(0, 0), QColor(240, 240, 240));
}

TEST_F(WallpaperOfScreen, OverrideComesFirst) {
    workspace->picture = solid(QStringLiteral("white.png"), Qt::white);
    LookOverrides overrides;
    overrides.wallpaperOverride = solid(QStringLiteral("grey.png"), QColor(128, 128, 128));
    const LockLook look(prefs, overrides, {workspace, nullptr});
    // Grey 128 becomes 113, where the workspace's white would give 240.
    EXPECT_EQ(look.wallpaper(screen).pixelColor(0, 0), QColor(113, 113, 113));
    EXPECT_EQ(workspace->asked, 0);
}

TEST_F(WallpaperOfScreen, GradientWhenTheDesktopHasNoPicture) {
    const LockLook look(prefs, {}, {workspace, nullptr});
    EXPECT_EQ(look.wallpaper(screen),
              LockLook::gradientBackground(screen->geometry().size(), screen->devicePixelRatio()));
    // The workspace is asked once, with its picture left unset, before the gradient is used.
    EXPECT_EQ(workspace->asked, 1);
}

} // namespace
} // namespace brelwick
