#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowFill.h"
#include "support/ScreenPixel.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace brelwick {
namespace {

QRgb shown(int x, int y) {
    return test::shownOnScreen(QPoint(x, y));
}

quint8 rootDepth() {
    return xcb_setup_roots_iterator(xcb_get_setup(X11Connection::get()->connection()))
        .data->root_depth;
}

// An override-redirect window that Qt never paints, at 20,20, 64 x 48.
std::unique_ptr<QWidget> bareWindow() {
    auto w = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                    Qt::X11BypassWindowManagerHint);
    w->setGeometry(20, 20, 64, 48);
    w->setUpdatesEnabled(false);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
}

// Left half red, right half blue.
QImage halves() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 32; ++x)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    return picture;
}

// Run on a 24-bit and a 16-bit server: only the first lays pixels out as the picture is.
TEST(X11Fill, TheServerShowsThePictureWhereverTheWindowShowsAgain) {
    X11WindowFill server;
    const auto window = bareWindow();
    if (rootDepth() != 24) {
        // The window must paint itself there.
        EXPECT_FALSE(server.fill(window->winId(), halves()));
        return;
    }
    ASSERT_TRUE(server.fill(window->winId(), halves()));
    EXPECT_TRUE(QTest::qWaitFor([] { return shown(25, 40) == qRgb(255, 0, 0); }));
    EXPECT_EQ(shown(80, 60), qRgb(0, 0, 255));

    // Another window over it and gone: the server paints the uncovered part by itself.
    QWidget other(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    other.setGeometry(0, 0, 70, 70);
    other.setStyleSheet(QStringLiteral("background: white"));
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.hide();
    EXPECT_TRUE(QTest::qWaitFor([] { return shown(25, 40) == qRgb(255, 0, 0); }));
    EXPECT_EQ(shown(80, 60), qRgb(0, 0, 255));

    // One pixel is a colour over the whole window; a crop of a wider picture (rows not
    // packed) goes up row by row.
    QImage green(1, 1, QImage::Format_RGB32);
    green.fill(qRgb(0, 200, 0));
    ASSERT_TRUE(server.fill(window->winId(), green));
    EXPECT_TRUE(QTest::qWaitFor([] { return shown(82, 66) == qRgb(0, 200, 0); }));
    const QImage wide = halves().scaled(128, 48);
    const QImage crop(wide.constBits() + 32 * 4, 64, 48, wide.bytesPerLine(), QImage::Format_RGB32);
    ASSERT_TRUE(server.fill(window->winId(), crop));
    EXPECT_TRUE(QTest::qWaitFor([] { return shown(20 + 31, 30) == qRgb(255, 0, 0); }));
    EXPECT_EQ(shown(20 + 33, 30), qRgb(0, 0, 255));
}

// A picture sent from another thread while the window waits; taller than one request
// carries, so it goes up in bands.
TEST(X11Fill, APictureUploadedFromAnotherThreadFillsAWindowOfItsSize) {
    X11WindowFill server;
    QImage tall(200, 400, QImage::Format_RGB32);
    tall.fill(qRgb(255, 0, 0));
    for (int y = 380; y < 400; ++y)
        for (int x = 0; x < 200; ++x)
            tall.setPixel(x, y, qRgb(0, 0, 255));
    std::shared_ptr<const WindowFill::Uploaded> uploaded;
    std::thread([&] { uploaded = server.upload(tall); }).join();
    if (rootDepth() != 24) {
        EXPECT_FALSE(uploaded); // the window gets the picture itself
        return;
    }
    ASSERT_TRUE(uploaded);
    const auto window = bareWindow();
    // The server does not stretch it over a window of another size.
    EXPECT_FALSE(server.fill(window->winId(), *uploaded));
    window->setGeometry(20, 20, 200, 400);
    // Filled once the server has made the window that size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.fill(window->winId(), *uploaded); }));
    // The window keeps showing it once this process lets go of it.
    uploaded.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return shown(30, 30) == qRgb(255, 0, 0); }));
    EXPECT_EQ(shown(210, 410), qRgb(0, 0, 255));
    EXPECT_EQ(shown(210, 390), qRgb(255, 0, 0));
}

// A picture sent band by band from another thread as it is made; the server has it only
// once every row came, in order.
TEST(X11Fill, APictureSentInBandsFillsAWindowOnceEveryRowIsIn) {
    X11WindowFill server;
    const QImage picture = halves();
    const auto band = [&](int y, int rows) {
        return QImage(picture.constScanLine(y), 64, rows, picture.bytesPerLine(),
                      QImage::Format_RGB32);
    };
    std::shared_ptr<const WindowFill::Uploaded> uploaded, gapped, unfinished;
    std::thread([&] {
        if (auto bands = server.uploadInBands(QSize(64, 48))) {
            for (int y = 0; y < 48; y += 10)
                bands->put(y, band(y, std::min(10, 48 - y)));
            uploaded = bands->finish();
        }
        if (auto bands = server.uploadInBands(QSize(64, 48))) {
            bands->put(0, band(0, 20));
            bands->put(30, band(30, 18)); // rows 20 to 29 never came
            gapped = bands->finish();
        }
        if (auto bands = server.uploadInBands(QSize(64, 48))) {
            bands->put(0, band(0, 20));
            unfinished = bands->finish();
        }
    }).join();
    EXPECT_FALSE(gapped);
    EXPECT_FALSE(unfinished);
    if (rootDepth() != 24) {
        EXPECT_FALSE(uploaded); // the window gets the picture itself
        return;
    }
    ASSERT_TRUE(uploaded);
    const auto window = bareWindow();
    ASSERT_TRUE(server.fill(window->winId(), *uploaded));
    uploaded.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return shown(25, 66) == qRgb(255, 0, 0); }));
    EXPECT_EQ(shown(80, 21), qRgb(0, 0, 255));
}

TEST(X11Fill, AWindowThatIsGoneIsNotFilled) {
    X11WindowFill server;
    quint64 id = 0;
    {
        const auto window = bareWindow();
        id = window->winId();
    }
    EXPECT_FALSE(server.fill(id, halves()));
}

// A server without big requests takes at most 65,535 words a request; anything longer ends
// the connection. Xvfb has big requests, so the limit is tried here as arithmetic.
TEST(X11Fill, OneRequestNeverCarriesMoreThanTheServerTakes) {
    constexpr std::size_t kSmall = 65535; // without big requests
    constexpr std::size_t kBig = 4194303; // what Xvfb and Xorg offer with them
    const struct {
        std::size_t rowBytes;
        bool packed;
        std::size_t words;
        int rows;
    } cases[] = {
        {1920 * 4, true, kSmall, 34},
        {1920 * 4, false, kSmall, 1},
        {65519 * 4, true, kSmall, 1}, // the widest picture such a server takes
        {65520 * 4, true, kSmall, 0},
        {65520 * 4, false, kSmall, 0},
        // Big requests allowed, but no band longer than a core request.
        {1920 * 4, true, kBig, 34},
        {65535 * 4, true, kBig, 1},
        {4, true, 17, 1},
        {4, true, 16, 0},
        {0, true, kSmall, 0},
    };
    for (const auto& c : cases) {
        const int rows = x11RowsPerRequest(c.rowBytes, c.packed, c.words);
        EXPECT_EQ(rows, c.rows) << c.rowBytes << " bytes a row, " << c.words << " words";
        // PutImage's own fields take 24 bytes, a big request's length 4 more.
        EXPECT_LE(std::size_t(rows) * c.rowBytes + 28, c.words * 4) << c.rowBytes;
    }
}

} // namespace
} // namespace brelwick
