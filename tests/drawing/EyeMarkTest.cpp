#include "drawing/EyeMark.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace EyeMark = brelwick::EyeMark;

namespace {
// Alpha at a point of the 100-unit grid of a 100-pixel mark.
int alphaAt(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}
} // namespace

TEST(EyeMark, PupilAppearsOnlyPastAThirdOpen) {
    const struct {
        double t;
        bool pupil;
    } cases[] = {{0.35, false}, {0.5, true}, {1.0, true}};
    for (const auto& c : cases) {
        const QImage image = EyeMark::iconImage(100, c.t, Qt::black);
        // Just below the centre lies between the lids once they part: only the pupil covers it.
        EXPECT_EQ(alphaAt(image, 50, 51) > 100, c.pupil) << c.t;
    }
}

TEST(EyeMark, PupilRadiusGrowsToEightUnits) {
    const QImage open = EyeMark::iconImage(100, 1.0, Qt::black);
    EXPECT_GT(alphaAt(open, 57, 50), 128); // inside radius 8
    EXPECT_EQ(alphaAt(open, 59, 50), 0);   // beyond it, between the lids
    const QImage half = EyeMark::iconImage(100, 0.5, Qt::black);
    EXPECT_GT(alphaAt(half, 50, 51), 100); // radius about 1.85
    EXPECT_EQ(alphaAt(half, 53, 50), 0);
}

TEST(EyeMark, LidsAndRingFollowTheGrid) {
    const QImage closed = EyeMark::iconImage(100, 0.0, Qt::black);
    EXPECT_GT(alphaAt(closed, 50, 9), 128);  // ring, top
    EXPECT_GT(alphaAt(closed, 40, 50), 128); // upper lid straight at t = 0
    // Lower lid: a cubic with both controls at 66 reaches 50 + 0.75 * 16 = 62 mid-way.
    EXPECT_GT(alphaAt(closed, 50, 62), 128);
    EXPECT_EQ(alphaAt(closed, 50, 30), 0);

    const QImage open = EyeMark::iconImage(100, 1.0, Qt::black);
    // Upper lid arches up to 50 - 0.75 * 16 = 38 mid-way when open.
    EXPECT_GT(alphaAt(open, 50, 38), 128);
    EXPECT_EQ(alphaAt(open, 40, 50), 0);
}

TEST(EyeMark, ScalesWithTheRectangleAndTakesTheCallersColour) {
    const QImage small = EyeMark::iconImage(22, 0.0, QColor(255, 255, 255, 217), 2.0);
    EXPECT_EQ(small.size(), QSize(44, 44));
    EXPECT_EQ(small.deviceIndependentSize(), QSizeF(22, 22));
    EXPECT_EQ(small.text("Description"), QStringLiteral("brelwick"));
    // The ring's stroke at the top: 7.5 units become 1.65 points, 3.3 pixels.
    const QRgb top = small.pixel(22, 2);
    EXPECT_GT(qAlpha(top), 100);
    EXPECT_EQ(qRed(top), qAlpha(top)); // premultiplied white
    EXPECT_EQ(qAlpha(small.pixel(22, 6)), 0);
}
