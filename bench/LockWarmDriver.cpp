// The lock as the agent raises it: a resident process that builds one LockController and
// locks it whenever a byte arrives on a FIFO; each lock lifts itself shortly after.
// `pictures DIR W H` writes the benchmark's desktop pictures instead.
#include "lock/LockController.h"
#include "lock/LockLook.h"
#include "password/PasswordStore.h"
#include "platform/NullBiometrics.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxApplicationServices.h"
#include "platform/linux/LinuxPowerAssertions.h"
#include "platform/linux/QtInputGrab.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11FrontmostApp.h"
#include "platform/linux/X11ObscuredWindows.h"
#include "prefs/DefaultsStore.h"
#include "platform/linux/X11WindowFill.h"
#include "prefs/Prefs.h"

#include <QApplication>
#include <QDBusConnection>
#include <QImage>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace brelwick;

namespace {

// Green where the probe looks, with enough texture that the JPEG is not trivial to decode.
QImage picture(int width, int height) {
    // Format_RGB32 keeps each pixel in 32 bits, so a scan line can be written as an array of QRgb.
    // A new QImage holds uninitialised memory, which is fine here only because the loops set every
    // pixel.
    QImage image(width, height, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random->bounded(48));
            // No channel can leave 0..255, so nothing is clamped. With n from 0 to 47, red stays
            // within 20..43, green reaches at most 150 + 47 + 39 = 236, and blue ends at 30 + 29 =
            // 59.
            line[x] = qRgb(20 + n / 2, 150 + n + (x * 40) / width, 30 + (y * 30) / height);
        }
    }
    return image;
}

int writePictures(const QString& dir, int width, int height) {
    // Only the PNG takes the size from the command line; the JPEG is always 3840 x 2160. If the
    // JPEG cannot be saved, the PNG is not attempted and the exit status is 1.
    const bool ok = picture(3840, 2160).save(dir + QStringLiteral("/desktop.jpg"), "JPEG", 90) &&
                    picture(width, height).save(dir + QStringLiteral("/desktop.png"), "PNG");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && qstrcmp(argv[1], "pictures") == 0) {
        QGuiApplication app(argc, argv);
        return writePictures(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atoi(argv[4]));
    }
    if (argc != 4 || qstrcmp(argv[1], "warm") != 0) {
        std::fprintf(stderr, "usage: bench_lock_driver warm FIFO PICTURE | pictures DIR W H\n");
        return 2;
    }
    QApplication app(argc, argv);
    // The process has no window between locks, so closing the last one must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    LinuxApplicationServices services;
    SystemClock clock;
    X11FrontmostApp frontmost;
    QtInputGrab input;
    X11ObscuredWindows obscured;
    X11WindowFill fill;
    NullBiometrics biometrics;
    // Locals are destroyed in reverse order, so everything handed to the controller has to be
    // declared above it to outlive it.
    const auto power = LinuxPowerAssertions::forDesktop(
        QDBusConnection::systemBus(), QDBusConnection::sessionBus(), X11Connection::get());
    const PasswordStore store;
    LookOverrides overrides;
    overrides.wallpaperOverride = QString::fromLocal8Bit(argv[3]);
    DefaultsStore defaults(Paths::configDir());
    Prefs prefs(defaults);
    const LockLook look(prefs, overrides, LookServices{});
    LockController controller({clock, services, frontmost, input, obscured, fill, *power,
                               biometrics, store, prefs, look},
                              0.4);
    // Nothing has to follow an unlock here: the process simply waits for the next byte.
    controller.onUnlock = [] {};

    // Read and write, so the FIFO never reports end-of-file between triggers.
    const int fd = ::open(argv[2], O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return 1;
    // The notifier fires again while unread bytes remain, so a burst longer than the 16-byte
    // buffer is taken in several rounds.
    QSocketNotifier trigger(fd, QSocketNotifier::Read);
    QObject::connect(&trigger, &QSocketNotifier::activated, &app, [&] {
        char bytes[16];
        const auto n = ::read(fd, bytes, sizeof bytes);
        // A failed read gives -1 and the loop is skipped. Bytes are handled in order: "lq" locks
        // and then asks the event loop to end, and other bytes, such as a newline from echo, are
        // ignored.
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] == 'l')
                controller.lock();
            else if (bytes[i] == 'q')
                QCoreApplication::exit(0);
        }
    });
    // Printed only once the FIFO is open and its notifier connected, so a byte sent after this
    // line is not lost. The flush matters when stdout is a pipe, where the line would otherwise
    // sit in the buffer.
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
