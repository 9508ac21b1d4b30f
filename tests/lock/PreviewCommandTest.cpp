// The real binary's preview command, headless and on the harness's X server.
#include "TempDir.h"
#include "lock/LockLook.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

namespace brelwick::test {
namespace {

// Runs the built binary's preview command as a child process and judges it by its exit code, both
// output streams and the picture it leaves behind. Each test gets a directory of its own holding
// desktop.png in one flat colour, so expected pixels can be computed with LockLook's functions
// instead of being kept as reference images. preview() fixes the child's environment, on which the
// compared messages and image sizes depend. The headless tests expect a virtual screen of 1440x900
// points at ratio 2, while the one on a display takes its expected size from this process's own
// screen.
const QColor kFixture(180, 110, 60);

// The default status of -1 also stands for a child that did not start, ran out of time or crashed,
// so a check for 0 or 1 fails in those cases.
struct Outcome {
    int status = -1;
    QString out, err;
};

/// Runs `brelwick preview` in dir; headless: with no display server to be found.
Outcome preview(const QString& dir, const QStringList& args, bool headless) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inherited from the caller, these could pick the child's platform plugin or scale its screen,
    // and the checked sizes would vary from machine to machine.
    for (const char* name : {"QT_QPA_PLATFORM", "QT_SCALE_FACTOR"})
        env.remove(QLatin1String(name));
    if (headless) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("ko"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(qEnvironmentVariable("BRELWICK_BIN"), QStringList{QStringLiteral("preview")} + args);
    // On a timeout the QProcess destructor kills the child, so none outlives the test.
    if (!p.waitForFinished(60000))
        return {};
    // An exit code means something only after a normal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void expectNear(QRgb actual, QRgb expected, int tolerance, const char* where) {
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << where;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << where;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << where;
}

class PreviewCommand : public ::testing::Test {
protected:
    PreviewCommand() {
        // At 3:2 the picture is narrower than the 16:10 screen. Fitted inside 2880x1800 it would
        // be 2700 wide and leave 90 pixels bare at each side, which the sample at (4, 4) would
        // show.
        QImage fixture(3000, 2000, QImage::Format_RGB32);
        fixture.fill(kFixture);
        fixture.save(dir.file(QStringLiteral("desktop.png")));
    }
    QString path(const QString& name) const { return dir.file(name); }

    TempDir dir;
};

TEST_F(PreviewCommand, HeadlessItDrawsAVirtualRetinaScreenWithTheDimmedPicture) {
    // An older file in the way is replaced; the path is reported as typed.
    QFile old(path(QStringLiteral("lock.png")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a picture");
    old.close();

    const Outcome r =
        preview(dir.path(),
                {QStringLiteral("lock.png"), QStringLiteral("--wallpaper"),
                 QStringLiteral("desktop.png"), QStringLiteral("--time"), QStringLiteral("9:41"),
                 QStringLiteral("--name"), QStringLiteral("Mina Park")},
                true);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("미리보기 저장: lock.png\n"));
    const QImage image(path(QStringLiteral("lock.png")));
    ASSERT_EQ(image.size(), QSize(2880, 1800));
    // Between the clock and the avatar only the picture shows, darkened and more saturated.
    const QRgb dimmed = LockLook::colorControls(kFixture.rgb());
    expectNear(image.pixel(1440, 900), dimmed, 2, "centre");
    expectNear(image.pixel(4, 4), dimmed, 2, "top left");
    // Were colorControls() to return its input unchanged, the two samples above could still match,
    // so the darkening is checked on its own.
    EXPECT_LT(qGray(dimmed), qGray(kFixture.rgb()));
}

TEST_F(PreviewCommand, AMissingPictureGivesTheGradientFromCornerToCorner) {
    const Outcome r =
        preview(dir.path(),
                {path(QStringLiteral("missing.png")), QStringLiteral("--wallpaper"),
                 path(QStringLiteral("no-such-picture.jpg")), QStringLiteral("--generic-avatar")},
                true);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QImage image(path(QStringLiteral("missing.png")));
    ASSERT_EQ(image.size(), QSize(2880, 1800));
    // The size is in points: 1440x900 at ratio 2 gives 2880x1800 pixels, so both images can be
    // sampled at the same coordinates.
    const QImage gradient = LockLook::gradientBackground(QSizeF(1440, 900), 2);
    expectNear(image.pixel(1, 1), gradient.pixel(1, 1), 2, "top left");
    expectNear(image.pixel(2878, 1798), gradient.pixel(2878, 1798), 2, "bottom right");
    // Blue in one corner, violet in the other.
    EXPECT_GT(qRed(image.pixel(2878, 1798)) - qRed(image.pixel(1, 1)), 60);
}

TEST_F(PreviewCommand, OnADisplayItDrawsTheMainScreenAtItsOwnSize) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !QGuiApplication::primaryScreen())
        GTEST_SKIP() << "needs the harness's X server";
    const Outcome r = preview(dir.path(), {QStringLiteral("x.png")}, false);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // geometry() is in logical pixels, so 1920x1080 at ratio 2 has to give a 3840x2160 file.
    EXPECT_EQ(QImage(path(QStringLiteral("x.png"))).size(),
              screen->geometry().size() * screen->devicePixelRatio());
}

TEST_F(PreviewCommand, AFailedWriteIsReportedAsOneAndPrintsNoSuccessLine) {
    const Outcome r = preview(dir.path(), {QStringLiteral("no-such-folder/lock.png")}, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("미리보기를 저장하지 못했어요: ")))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("no-such-folder/lock.png"))));
}

} // namespace
} // namespace brelwick::test
