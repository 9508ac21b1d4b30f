/*
 * Draws a lock view into a PNG without showing it, even where no display server runs. The platform
 * check and the virtual screen setup work through environment variables, which Qt reads when the
 * application is constructed, so both belong before that. Afterwards a screen is picked, the view
 * rendered at its size and the image written.
 */
#include "lock/LockPreview.h"

#include "lock/LockTexts.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTemporaryFile>
#include <QWidget>

#include <cmath>

namespace brelwick::LockPreview {
namespace {

// PNG stays lossless at any quality; a higher value only means less compression.
constexpr int kPngQuality = 80;

} // namespace

bool headless() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Only the bare name matches: a value with a configfile, such as the one useHeadlessScreen()
    // sets, gives false here.
    if (platform == "offscreen")
        return true;
    return platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::unique_ptr<QTemporaryFile> useHeadlessScreen() {
    const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("preview")},
                             {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0},
                             {QStringLiteral("width"), kHeadlessSize.width()},
                             {QStringLiteral("height"), kHeadlessSize.height()},
                             {QStringLiteral("logicalDpi"), 96},
                             {QStringLiteral("logicalBaseDpi"), 96},
                             {QStringLiteral("dpr"), kHeadlessScale}};
    const QJsonObject config{{QStringLiteral("screens"), QJsonArray{screen}}};
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/brelwick-screen-XXXXXX.json"));
    const QByteArray bytes = QJsonDocument(config).toJson(QJsonDocument::Compact);
    // On failure the environment is left untouched and the temporary file goes with its owner.
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush())
        return nullptr;
    // Closing keeps the file on disk for Qt to open by name; destroying the returned object
    // removes it.
    file->close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file->fileName()));
    return file;
}

QScreen* mainScreen() {
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

// screen must not be null, though mainScreen() can return that.
QImage render(QWidget* view, const QScreen* screen) {
    const QSize points = screen->geometry().size();
    const qreal dpr = screen->devicePixelRatio();
    view->setGeometry(QRect(QPoint(0, 0), points));
    view->ensurePolished();
    // A view that is never shown gets no layout pass by itself, so its children are placed here.
    if (QLayout* layout = view->layout())
        layout->activate();

    // 1440 x 900 points at ratio 2 give 2880 x 1800 pixels.
    QImage image(QSize(qMax(1, int(std::lround(points.width() * dpr))),
                       qMax(1, int(std::lround(points.height() * dpr)))),
                 QImage::Format_RGB32); // the lock screen is opaque: no alpha to encode
    if (image.isNull())
        return image;
    // Set before drawing, so that the view paints in points and fills the whole image.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    view->render(&image);
    return image;
}

std::optional<QString> writePng(const QImage& image, const QString& path) {
    if (image.isNull())
        return LockTexts::previewNotDrawn;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    QImageWriter writer(&file, "png");
    // zlib's fast levels: a screen-sized photograph is encoded about five times faster
    // than at the default level, for a file about a seventh larger.
    writer.setQuality(kPngQuality);
    if (!writer.write(image))
        return writer.errorString();
    // Buffered bytes may fail only when flushed or closed, for example on a full disk, so both are
    // checked.
    if (!file.flush())
        return file.errorString();
    file.close();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

} // namespace brelwick::LockPreview
