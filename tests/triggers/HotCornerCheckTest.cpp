/*
 * Tests the hot corner rule in two parts. The parameterised cases hand inCorner a corner, a
 * pointer and a list of screens, and pin which pixels count. The HotCornerDwell tests then step a
 * fake clock a quarter of a second per check and follow the two fields that carry over between
 * checks: cornerSince, set when the pointer enters, and cornerArmed, cleared by firing and set
 * again by leaving.
 */
#include "triggers/HotCornerCheck.h"

#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace brelwick {
namespace {

// A QRect of width 1920 at x 0 ends at pixel 1919, so the top right corner of kMain takes in x
// 1916 to 1919 and the case at 1915 is already out.
const QRect kMain(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024); // shorter, top edges aligned
const QRect kBelow(0, 1080, 1920, 1080);

struct CornerCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    HotCorner corner;
    QPoint pointer;
    QList<QRect> screens;
    bool in;
};

class CornerGeometry : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornerGeometry, CountsTheOuterFourPixelsOfEachEdge) {
    const CornerCase& c = GetParam();
    EXPECT_EQ(HotCornerCheck::inCorner(c.corner, c.pointer, c.screens), c.in);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, CornerGeometry,
    ::testing::Values(
        CornerCase{"TopLeftPixel", HotCorner::topLeft, {0, 0}, {kMain}, true},
        CornerCase{"TopLeftFourIn", HotCorner::topLeft, {3, 3}, {kMain}, true},
        CornerCase{"TopLeftFifthRow", HotCorner::topLeft, {3, 4}, {kMain}, false},
        CornerCase{"TopLeftFifthColumn", HotCorner::topLeft, {4, 0}, {kMain}, false},
        CornerCase{"TopRightPixel", HotCorner::topRight, {1919, 0}, {kMain}, true},
        CornerCase{"TopRightFourIn", HotCorner::topRight, {1916, 3}, {kMain}, true},
        CornerCase{"TopRightFifthColumn", HotCorner::topRight, {1915, 0}, {kMain}, false},
        CornerCase{"BottomLeftPixel", HotCorner::bottomLeft, {0, 1079}, {kMain}, true},
        CornerCase{"BottomLeftFourIn", HotCorner::bottomLeft, {3, 1076}, {kMain}, true},
        CornerCase{"BottomLeftFifthRow", HotCorner::bottomLeft, {0, 1075}, {kMain}, false},
        CornerCase{"BottomRightPixel", HotCorner::bottomRight, {1919, 1079}, {kMain}, true},
        CornerCase{"OtherCorner", HotCorner::bottomRight, {0, 0}, {kMain}, false},
        CornerCase{"Middle", HotCorner::topLeft, {960, 540}, {kMain}, false},
        CornerCase{"Off", HotCorner::off, {0, 0}, {kMain}, false},
        CornerCase{"NoScreens", HotCorner::topLeft, {0, 0}, {}, false},
        // Both the outer corner of the right screen and the inner one where they meet.
        CornerCase{"RightScreenOuter", HotCorner::topRight, {3199, 0}, {kMain, kRight}, true},
        CornerCase{"InnerTopRightOfMain", HotCorner::topRight, {1917, 2}, {kMain, kRight}, true},
        CornerCase{"InnerTopLeftOfRight", HotCorner::topLeft, {1921, 1}, {kMain, kRight}, true},
        // The right screen is shorter: its bottom edge lies above the main screen's.
        CornerCase{
            "ShortScreenBottomRight", HotCorner::bottomRight, {3199, 1023}, {kMain, kRight}, true},
        CornerCase{"ShortScreenBottomRightOfMain",
                   HotCorner::bottomRight,
                   {1919, 1079},
                   {kMain, kRight},
                   true},
        // A screen below the primary one: the upward coordinates go negative there.
        CornerCase{"BelowBottomLeft", HotCorner::bottomLeft, {0, 2159}, {kMain, kBelow}, true},
        CornerCase{"BelowTopRight", HotCorner::topRight, {1919, 1081}, {kMain, kBelow}, true},
        CornerCase{"BelowMiddle", HotCorner::bottomLeft, {0, 1500}, {kMain, kBelow}, false}),
    [](const auto& info) { return std::string(info.param.name); });

class HotCornerDwell : public ::testing::Test {
protected:
    // One check, as the 0.25-second timer runs it, after moving the clock on.
    bool tick(QPoint pointer, int corner = 1, bool locked = false) {
        // The clock moves before the check, so n ticks in a row span (n - 1) * 0.25 s: the third
        // is the first to see half a second. In here corner is the setting, hiding the fixture's
        // point of that name.
        clock.advance(0.25);
        return check.check(corner, locked, pointer, {kMain}, clock.monotonic());
    }
    test::FakeClock clock;
    HotCornerCheck check;
    const QPoint corner{0, 0};
    const QPoint away{500, 500};
};

TEST_F(HotCornerDwell, FiresAfterHalfASecondInTheCorner) {
    EXPECT_FALSE(tick(corner)); // entry noted
    EXPECT_TRUE(check.cornerSince.has_value());
    EXPECT_FALSE(tick(corner)); // 0.25 s
    EXPECT_TRUE(tick(corner));  // 0.5 s
    // Firing disarms and ends the dwell, so staying in the corner cannot start another.
    EXPECT_FALSE(check.cornerArmed);
    EXPECT_FALSE(check.cornerSince.has_value());
}

TEST_F(HotCornerDwell, PassingThroughDoesNotFire) {
    EXPECT_FALSE(tick(corner));
    EXPECT_FALSE(tick(away));
    // Counts as a new entry. Had the first one been kept, this check, 0.5 s after it, would fire.
    EXPECT_FALSE(tick(corner));
    EXPECT_FALSE(tick(corner));
    EXPECT_TRUE(tick(corner));
}

TEST_F(HotCornerDwell, MustLeaveTheCornerBeforeFiringAgain) {
    tick(corner), tick(corner);
    ASSERT_TRUE(tick(corner));
    // During the lock, and after it while the pointer stays put: nothing.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(tick(corner, 1, true));
    // Two more seconds in the corner, four times the dwell, with only the arming to hold the lock
    // back.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(tick(corner));
    EXPECT_FALSE(tick(away));
    EXPECT_TRUE(check.cornerArmed);
    tick(corner), tick(corner);
    EXPECT_TRUE(tick(corner));
}

TEST_F(HotCornerDwell, OffOrLockedClearsTheDwellButKeepsTheArming) {
    const struct {
        int corner;
        bool locked;
    } cases[] = {{0, false}, {9, false}, {-1, false}, {1, true}};
    for (const auto& c : cases) {
        // A new check for each case, since the one before leaves it disarmed. The clock runs on,
        // which does not matter as only differences count.
        check = HotCornerCheck();
        tick(corner);
        ASSERT_TRUE(check.cornerSince.has_value());
        // Disarmed by hand, so that a check which re-armed on this path would show up below.
        check.cornerArmed = false;
        EXPECT_FALSE(tick(corner, c.corner, c.locked));
        EXPECT_FALSE(check.cornerSince.has_value()) << c.corner;
        EXPECT_FALSE(check.cornerArmed) << c.corner;
    }
}

} // namespace
} // namespace brelwick
