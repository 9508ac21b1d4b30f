#include "platform/linux/CanberraSounds.h"

#include <gtest/gtest.h>

namespace brelwick {
namespace {

TEST(CanberraSounds, VolumesAsDecibels) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "0.00"}, {0.35, "-9.12"}, {0.25, "-12.04"}, {0.0, "-80.00"}, {2.0, "0.00"},
    };
    for (const auto& [volume, db] : cases)
        EXPECT_EQ(CanberraSounds::decibels(volume), QString::fromLatin1(db)) << volume;
}

TEST(CanberraSounds, ThemeNames) {
    EXPECT_STREQ(CanberraSounds::eventId(Sounds::Named::Pop), "message-new-instant");
    EXPECT_STREQ(CanberraSounds::eventId(Sounds::Named::Bottle), "complete");
}

// The test machine has neither a sound server nor a sound card: playing must still return
// and leave the caller none the wiser.
TEST(CanberraSounds, NoSoundDeviceCostsNothing) {
    CanberraSounds sounds;
    for (int i = 0; i < 3; ++i) {
        sounds.play(Sounds::Named::Pop, 0.35);
        sounds.play(Sounds::Named::Bottle, 0.25);
    }
    SUCCEED();
}

} // namespace
} // namespace brelwick
