/*
 * Checks which avatar and user name LockLook chooses, and how the drawn avatars look. Preferences,
 * overrides and a fake account are set up first, then a LockLook is built from them and its image
 * is compared with the static drawing functions or sampled pixel by pixel. Sizes are in device
 * pixels, so expectations scale with the device pixel ratio. Tests that draw the symbol first
 * empty the process-wide icon search paths, so that the desktop's theme cannot change the result.
 */
#include "lock/LockLook.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"

#include "lock/PictureFixtures.h"
#include "support/FakeAccounts.h"
#include "support/TempDir.h"

#include <QGuiApplication>
#include <QIcon>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

enum class Expect { symbol, initials, picture };

struct ChoiceCase {
    const char* name;
    bool genericAvatar;
    bool desktopLook;
    QByteArray pictureBytes; // empty: the user has no picture
    Expect expect;
};

// Declaration order matters: store is built on dir and prefs on store, and destruction runs the
// other way round.
class AvatarChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void SetUp() override {
        // No icon theme: the bundled person drawing is the symbol.
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setFallbackSearchPaths({});
    }

    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    std::shared_ptr<test::FakeAccounts> accounts = std::make_shared<test::FakeAccounts>();
};

// One flat colour, stored losslessly as PNG, keeps the centre pixel exactly blue after scaling.
// The 3:2 shape lets the test notice cropping or stretching.
QImage bluePicture() {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    return image;
}

TEST_P(AvatarChoice, PicksTheSource) {
    const ChoiceCase& c = GetParam();
    prefs.setDesktopLook(c.desktopLook);
    // The check is for null, not empty: {} leaves the account without a picture, while zero-length
    // but non-null bytes would still write a file.
    if (!c.pictureBytes.isNull()) {
        dir.write(QStringLiteral("face"), c.pictureBytes);
        accounts->picture = dir.file(QStringLiteral("face"));
    }
    LookOverrides overrides;
    overrides.genericAvatar = c.genericAvatar;
    const LockLook look(prefs, overrides, {nullptr, accounts});
    // The expected images must be drawn at the ratio avatar() uses, or they would differ in size.
    const qreal k = qGuiApp->devicePixelRatio();
    const QImage avatar = look.avatar();
    switch (c.expect) {
    case Expect::symbol:
        EXPECT_EQ(avatar, LockLook::symbolAvatar(k));
        break;
    case Expect::initials:
        EXPECT_EQ(avatar, LockLook::initialsAvatar(QStringLiteral("Mina Park"), k));
        break;
    case Expect::picture:
        EXPECT_EQ(avatar.pixelColor(avatar.width() / 2, avatar.height() / 2), QColor(0, 0, 255));
        // Cross-multiplied to compare 3:2 without division: 168 by 112 gives 336 on both sides.
        EXPECT_EQ(avatar.width() * 2, avatar.height() * 3);
        break;
    }
}

// The generic override beats everything. Without it, a switched-off desktop look gives initials
// even when a picture exists. With the look on, a missing or unreadable picture falls back to the
// symbol, not to initials.
INSTANTIATE_TEST_SUITE_P(
    Sources, AvatarChoice,
    ::testing::Values(ChoiceCase{"GenericBeatsPicture", true, true,
                                 test::encoded(bluePicture(), "PNG"), Expect::symbol},
                      ChoiceCase{"GenericBeatsInitials", true, false, {}, Expect::symbol},
                      ChoiceCase{"InitialsWithoutTheDesktopLook", false, false,
                                 test::encoded(bluePicture(), "PNG"), Expect::initials},
                      ChoiceCase{"AccountPicture", false, true, test::encoded(bluePicture(), "PNG"),
                                 Expect::picture},
                      ChoiceCase{"NoAccountPicture", false, true, {}, Expect::symbol},
                      ChoiceCase{"UnreadableAccountPicture", false, true,
                                 QByteArray("not a picture"), Expect::symbol}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AvatarPicture, LargePictureIsDecodedNearTheCircleSize) {
    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    prefs.setDesktopLook(true);
    dir.write(QStringLiteral("face.jpg"), test::encoded(test::markedPicture({3000, 2000}), "JPEG"));
    auto accounts = std::make_shared<test::FakeAccounts>();
    accounts->picture = dir.file(QStringLiteral("face.jpg"));
    const QImage avatar = LockLook(prefs, {}, {nullptr, accounts}).avatar();
    const qreal k = qGuiApp->devicePixelRatio();
    // The height is fitted to 112 points and the width follows: 3000 * 112 / 2000 = 168. The long
    // side may therefore exceed the circle.
    EXPECT_EQ(avatar.height(), qRound(112 * k));
    EXPECT_EQ(avatar.width(), qRound(168 * k));
}

struct InitialCase {
    QString name;
    QString initial;
};

class Initial : public ::testing::TestWithParam<InitialCase> {};

// Covers trimming, upper-casing and cutting at a whole visible character rather than a code unit.
// Hangul has no case and comes back as it is. A blank name gives an empty string, which in Qt
// compares equal to a null one.
TEST_P(Initial, FirstCharacterOfTheTrimmedName) {
    EXPECT_EQ(LockLook::initial(GetParam().name), GetParam().initial)
        << GetParam().name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, Initial,
    ::testing::Values(InitialCase{QStringLiteral("mina park"), QStringLiteral("M")},
                      InitialCase{QStringLiteral("  \t jun"), QStringLiteral("J")},
                      InitialCase{QStringLiteral("\u00e4sa"), QStringLiteral("\u00c4")},
                      // e followed by a combining acute accent is one character.
                      InitialCase{QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301")},
                      InitialCase{QStringLiteral("\ud55c\uc9c0\ubbfc"), QStringLiteral("\ud55c")},
                      // A family emoji is one character made of several code points.
                      InitialCase{QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 home"),
                                  QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
                      InitialCase{QStringLiteral(" \t "), QString()},
                      InitialCase{QString(), QString()}));

TEST(InitialsAvatar, TranslucentCircleWithTheInitialInTheMiddle) {
    const qreal k = 2;
    const QImage image = LockLook::initialsAvatar(QStringLiteral("  mina"), k);
    // 112 points at scale 2.
    EXPECT_EQ(image.size(), QSize(224, 224));
    EXPECT_EQ(image.devicePixelRatio(), k);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0); // outside the oval
    // Centred horizontally and 12 pixels below the top edge: inside the circle but above the
    // letter, so this samples the bare background.
    const QColor ring = image.pixelColor(112, 12);
    // Alpha is stored in 8 bits, so 0.28 becomes about 71/255 = 0.278; the tolerance absorbs that
    // rounding.
    EXPECT_NEAR(ring.alphaF(), 0.28, 0.01);
    EXPECT_EQ(ring.red(), 255);

    // The letter is the only solid white; its box sits in the middle.
    QRect box;
    // The threshold of 200 lies between the background's alpha of about 71 and the letter's 255,
    // so faint antialiased edges are left out. The box starts null, and uniting it with the first
    // matching pixel yields just that pixel.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 200)
                box |= QRect(x, y, 1, 1);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_NEAR(box.center().x(), 112, 4);
    // Looser than the horizontal check (88 to 136 against 108 to 116), as a glyph's height and
    // baseline depend on the font.
    EXPECT_NEAR(box.center().y(), 112, 24);
    EXPECT_GT(box.height(), 40); // a letter of 50 points at scale 2
    // With an empty name the circle is still drawn, and the spot where the letter sat shows plain
    // background.
    EXPECT_EQ(LockLook::initialsAvatar(QString(), k).pixelColor(box.center()).alpha(),
              ring.alpha());
}

TEST(SymbolAvatar, BundledPersonInAWhiteDisc) {
    test::TempDir empty;
    QIcon::setThemeSearchPaths({empty.path()});
    QIcon::setFallbackSearchPaths({});
    const QImage image = LockLook::symbolAvatar(2);
    // The symbol is 56 points across, half the initials circle, hence 112 pixels at scale 2.
    EXPECT_EQ(image.size(), QSize(112, 112));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // Just inside the top edge of the disc, above the cut-out person.
    const QColor disc = image.pixelColor(56, 4);
    EXPECT_NEAR(disc.alphaF(), 0.9, 0.01);
    EXPECT_EQ(disc.red(), 255);
    EXPECT_EQ(image.pixelColor(56, 43).alpha(), 0); // the head is cut out
}

TEST(UserName, OverrideBeforeTheAccountsFullName) {
    test::TempDir dir;
    DefaultsStore store{dir.path()};
    Prefs prefs{store};
    auto accounts = std::make_shared<test::FakeAccounts>();
    EXPECT_EQ(LockLook(prefs, {}, {nullptr, accounts}).userName(), QStringLiteral("Mina Park"));
    LookOverrides overrides;
    overrides.nameOverride = QStringLiteral(" Jun Seo");
    const LockLook look(prefs, overrides, {nullptr, accounts});
    // The override is returned verbatim, leading space included. Trimming happens only when the
    // initial is taken, so " Jun Seo" and "Jun" both draw J and the images match.
    EXPECT_EQ(look.userName(), QStringLiteral(" Jun Seo"));
    EXPECT_EQ(look.initialsAvatar(),
              LockLook::initialsAvatar(QStringLiteral("Jun"), qGuiApp->devicePixelRatio()));
}

} // namespace
} // namespace brelwick
