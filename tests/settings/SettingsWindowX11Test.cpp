#include "settings/SettingsWindowController.h"

#include "support/Eventually.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

void xrandr(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xrandr"), args), 0)
        << args.join(' ').toStdString();
}

/// The display's one monitor split in two halves side by side, for the test's life.
class TwoMonitors : public ::testing::Test {
protected:
    void SetUp() override {
        xrandr({"--setmonitor", "settings-left", "960/254x1080/286+0+0", "screen"});
        xrandr({"--setmonitor", "settings-right", "960/254x1080/286+960+0", "none"});
        ASSERT_TRUE(test::eventually([] { return QGuiApplication::screens().size() == 2; }));
    }
    void TearDown() override {
        QProcess::execute(QStringLiteral("xrandr"), {"--delmonitor", "settings-right"});
        QProcess::execute(QStringLiteral("xrandr"), {"--delmonitor", "settings-left"});
        test::eventually([] { return QGuiApplication::screens().size() == 1; });
    }
};

// Placed as a dialog without a parent is: on the screen with the pointer, its whole window
// (menu bar and toolbar included) centred there.
TEST_F(TwoMonitors, TheSettingsWindowOpensCentredOnTheScreenWithThePointer) {
    for (const QPoint pointer : {QPoint(1500, 300), QPoint(200, 900)}) {
        QCursor::setPos(pointer);
        ASSERT_TRUE(test::eventually([&] { return QCursor::pos() == pointer; }));
        const QScreen* screen = QGuiApplication::screenAt(pointer);
        ASSERT_TRUE(screen);
        SettingsWindowController c;
        c.window()->menuBar()->addMenu(QStringLiteral("brelwick"));
        c.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window()));
        const QPoint centre = screen->availableGeometry().center();
        EXPECT_TRUE(test::eventually([&] {
            const QPoint shown = c.window()->frameGeometry().center();
            return qAbs(shown.x() - centre.x()) <= 1 && qAbs(shown.y() - centre.y()) <= 1;
        })) << "centred at " << c.window()->frameGeometry().center().x() << ','
            << c.window()->frameGeometry().center().y() << ", the screen's centre " << centre.x()
            << ',' << centre.y();

        // Closed and opened again, it stays where it was, wherever the pointer is now.
        const QRect frame = c.window()->frameGeometry();
        c.window()->close();
        QCursor::setPos(QPoint(960 * 2 - pointer.x(), pointer.y()));
        c.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window()));
        EXPECT_EQ(c.window()->frameGeometry(), frame);
    }
}

} // namespace
} // namespace brelwick
