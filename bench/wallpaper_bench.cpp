// The wallpaper step of a lock: a 6000 x 4000 JPEG made fit for a 1440 x 900 screen at
// scale 2. `--write-picture PATH` only writes the picture, so that bench/run can hand the
// same file to vipsthumbnail; `--once PICTURE` makes one wallpaper in a fresh process, so
// that whole processes are compared with whole processes.
#include "lock/LockLook.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

const QSizeF kPoints(1440, 900);
constexpr qreal kScale = 2;
QString gPicture;
QString gUhdPicture;

// Colour, edges at every scale and fine grain: about as hard to decode as a photograph
// (a smooth gradient compresses far better and flatters every decoder).
QImage photoLike(QSize size = QSize(6000, 4000)) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(30, 70, 150));
    sky.setColorAt(0.5, QColor(200, 150, 90));
    sky.setColorAt(1, QColor(20, 60, 30));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator rng(7);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4000; ++i) {
        const int r = 2 + int(rng.bounded(size.width() / (i < 100 ? 8 : 60)));
        painter.setPen(QPen(QColor::fromRgb(rng.generate() | 0xff000000u), 1 + rng.bounded(4)));
        painter.setBrush(QColor::fromRgba((rng.generate() & 0x00ffffffu) | 0x80000000u));
        painter.drawEllipse(QPoint(int(rng.bounded(size.width())), int(rng.bounded(size.height()))),
                            r, r * (1 + int(rng.bounded(3))) / 2);
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const QRgb p = row[x];
            row[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                          qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

void BM_Wallpaper(benchmark::State& state) {
    for (auto _ : state) {
        QImage w = brelwick::LockLook::wallpaper(kPoints, kScale, gPicture);
        benchmark::DoNotOptimize(w.constBits());
    }
}
BENCHMARK(BM_Wallpaper)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 3840 x 2160 desktop picture on a 1920 x 1080 screen at scale 1, as the lock's own
// timing harness paints it.
void BM_WallpaperUhdOnFullHd(benchmark::State& state) {
    for (auto _ : state) {
        QImage w = brelwick::LockLook::wallpaper(QSizeF(1920, 1080), 1, gUhdPicture);
        benchmark::DoNotOptimize(w.constBits());
    }
}
BENCHMARK(BM_WallpaperUhdOnFullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two 1920 x 1080 monitors showing the same 3840 x 2160 picture: one decode for both.
void BM_TwoScreensOnePicture(benchmark::State& state) {
    const QList<brelwick::LockLook::WallpaperSource> screens{{QSizeF(1920, 1080), 1, gUhdPicture},
                                                             {QSizeF(1920, 1080), 1, gUhdPicture}};
    for (auto _ : state) {
        QList<QImage> w = brelwick::LockLook::wallpapers(screens);
        benchmark::DoNotOptimize(w.constData());
    }
}
BENCHMARK(BM_TwoScreensOnePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two screens each decoding on their own, as a lock did before.
void BM_TwoScreensTwoDecodes(benchmark::State& state) {
    for (auto _ : state) {
        QImage a = brelwick::LockLook::wallpaper(QSizeF(1920, 1080), 1, gUhdPicture);
        QImage b = brelwick::LockLook::wallpaper(QSizeF(1920, 1080), 1, gUhdPicture);
        benchmark::DoNotOptimize(a.constBits());
        benchmark::DoNotOptimize(b.constBits());
    }
}
BENCHMARK(BM_TwoScreensTwoDecodes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoding part alone, to show where the time goes.
void BM_ThumbnailOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto t = brelwick::LockLook::thumbnail(gPicture, kPoints, kScale);
        benchmark::DoNotOptimize(t->image.constBits());
    }
}
BENCHMARK(BM_ThumbnailOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// What decoding the whole picture would cost, for comparison.
void BM_FullDecode(benchmark::State& state) {
    for (auto _ : state) {
        QImage image(gPicture);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--write-picture") == 0)
        return photoLike().save(QString::fromLocal8Bit(argv[2]), "JPEG", 90) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0)
        return brelwick::LockLook::wallpaper(kPoints, kScale, QString::fromLocal8Bit(argv[2]))
                       .isNull()
                   ? 1
                   : 0;
    QTemporaryDir dir;
    gPicture = dir.filePath(QStringLiteral("desktop.jpg"));
    gUhdPicture = dir.filePath(QStringLiteral("uhd.jpg"));
    if (!photoLike().save(gPicture, "JPEG", 90) ||
        !photoLike(QSize(3840, 2160)).save(gUhdPicture, "JPEG", 90))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
