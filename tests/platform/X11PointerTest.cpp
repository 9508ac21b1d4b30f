#include "platform/linux/X11Pointer.h"

#include "support/Eventually.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

void run(const QString& program, const QStringList& args) {
    ASSERT_EQ(QProcess::execute(program, args), 0)
        << program.toStdString() << ' ' << args.join(' ').toStdString();
}

// Relative moves go through the XTest device, as a mouse's motion does.
void nudge() {
    run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "3", "0"});
    run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "-3", "0"});
}

class X11PointerTest : public ::testing::Test {
protected:
    X11Pointer pointer;
    int moves = 0;
    bool watch() {
        return pointer.watch([this] { ++moves; });
    }
};

TEST_F(X11PointerTest, MotionIsReportedOncePerWait) {
    ASSERT_TRUE(watch());
    QTest::qWait(200);
    EXPECT_EQ(moves, 0) << "reported without motion";
    nudge();
    ASSERT_TRUE(test::eventually([&] { return moves == 1; }));
    nudge();
    QTest::qWait(200);
    EXPECT_EQ(moves, 1) << "reported again without a new wait";
    ASSERT_TRUE(watch());
    nudge();
    EXPECT_TRUE(test::eventually([&] { return moves == 2; }));
    const QPoint at = pointer.position();
    run(QStringLiteral("xdotool"), {"mousemove", "100", "100"});
    EXPECT_TRUE(test::eventually([&] { return pointer.position() == QPoint(100, 100); }))
        << at.x() << ',' << at.y();
}

// A still pointer can land in a corner when the screens change under it.
TEST_F(X11PointerTest, AScreenChangeCountsAsMotion) {
    ASSERT_TRUE(watch());
    run(QStringLiteral("xrandr"), {"--setmonitor", "pointer-test", "640/169x480/127+0+0", "none"});
    const bool seen = test::eventually([&] { return moves == 1; });
    run(QStringLiteral("xrandr"), {"--delmonitor", "pointer-test"});
    EXPECT_TRUE(seen);
    EXPECT_TRUE(test::eventually([&] { return pointer.screens().size() == 1; }));
}

// Barriers along the screen's outer edges at the corner: pushing into the corner is
// reported, moving anywhere else is not, and the pointer still reaches every pixel.
TEST_F(X11PointerTest, OnlyPushingIntoTheCornerIsReported) {
    const QRect screen = pointer.screens().value(0);
    ASSERT_FALSE(screen.isEmpty());
    const QRect corner(screen.right() - 3, screen.top(), 4, 4);
    run(QStringLiteral("xdotool"), {"mousemove", "400", "300"});
    ASSERT_TRUE(pointer.watchCorners({corner}, [this] { ++moves; }));
    for (int i = 0; i < 5; ++i)
        nudge();
    run(QStringLiteral("xdotool"), {"mousemove", QString::number(screen.right() - 40), "10"});
    QTest::qWait(300);
    EXPECT_EQ(moves, 0) << "reported away from the corner";

    // Up and to the right, against both edges.
    for (int i = 0; i < 3; ++i)
        run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "30", "-30"});
    ASSERT_TRUE(test::eventually([&] { return moves == 1; }));
    EXPECT_TRUE(test::eventually([&] { return pointer.position() == screen.topRight(); }))
        << pointer.position().x() << ',' << pointer.position().y();

    // A flick far past the corner, which the screen's edges stop there: the hand pushing
    // on is what tells.
    run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "-300", "200"});
    ASSERT_TRUE(pointer.watchCorners({corner}, [this] { ++moves; }));
    run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "3000", "-2000"});
    run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "3", "-2"});
    EXPECT_TRUE(test::eventually([&] { return moves == 2; }));

    // The watch ended: the barriers stay out of the pointer's way inside the screen.
    ASSERT_TRUE(pointer.watchCorners({}, {}));
    run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "-20", "20"});
    EXPECT_TRUE(test::eventually(
        [&] { return pointer.position() == screen.topRight() + QPoint(-20, 20); }));
    run(QStringLiteral("xdotool"), {"mousemove_relative", "--", "30", "-30"});
    QTest::qWait(300);
    EXPECT_EQ(moves, 2);
}

} // namespace
} // namespace brelwick
