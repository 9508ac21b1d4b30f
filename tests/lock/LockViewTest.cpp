/*
 * Checks the lock's main view from two sides. The LockViewLayout tests build the view alone
 * through BuiltView, whose constructor fills it, lays it out and draws it, so that rectangles,
 * fonts and pixels can be read without a lock. The LockViewTest tests reach the view through a
 * controller and check how preferences, the fingerprint reader and clicks travel between the two.
 * Two flags recur in the first group: the desktop look or the classic one, and whether a
 * fingerprint can be used.
 */
#include "lock/LockView.h"
#include "LockControllerFixture.h"
#include "lock/AvatarView.h"
#include "lock/FingerprintPanel.h"
#include "lock/LockPreview.h"
#include "lock/LockPrompt.h"
#include "lock/WallpaperView.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace brelwick::test {
namespace {

// Dark on purpose: its lightness is 46, far below the 150 above which the mark's pixels are
// counted as light.
const QColor kWallpaper(40, 44, 52);

/// The widgets of a view, named as the tests name them.
struct Parts {
    // These point into the view's widget tree and own nothing, so they are valid only while
    // BuiltView::root lives.
    ClearSecureField* field = nullptr;
    QLabel* clock = nullptr;
    QLabel* dateLabel = nullptr;
    QLabel* message = nullptr;
    QAbstractButton* touchBtn = nullptr;
};

/// A lock view on its own, with a time shown as the controller shows one.
struct BuiltView {
    // The look is taken by value because the avatar and the name are filled in here; callers give
    // just the two flags. A null avatar stands for the one made from initials.
    BuiltView(int height, LockViewLook look, QImage avatar = {}) {
        QImage wallpaper(16, 10, QImage::Format_RGB32);
        wallpaper.fill(kWallpaper);
        look.avatar =
            avatar.isNull() ? LockLook::initialsAvatar(QStringLiteral("mina"), 1) : avatar;
        look.name = QStringLiteral("Mina Park");
        root = std::make_unique<LockView>(wallpaper, height, look);
        root->setTime(QStringLiteral("12월 16일 수요일"), QStringLiteral("9:41"));
        parts = {root->field(), root->clock(), root->dateLabel(), root->message(),
                 root->touchBtn()};
        // A 16:10 screen in whole pixels: a height of 982 gives a width of 1571, 600 gives 960 and
        // 2000 gives 3200.
        size = QSize(height * 16 / 10, height);
        // Drawing also lays the view out, so the rectangles the tests measure depend on this call
        // as much as the image does.
        image = draw(1);
    }

    /// Laid out at the screen's size and drawn, as the preview draws it.
    QImage draw(qreal dpr) {
        // A view that was never shown has had no show event to polish it and lay it out, so both
        // are done by hand. Polishing comes before the layout because it can change the fonts the
        // layout measures.
        root->setGeometry(QRect(QPoint(0, 0), size));
        root->ensurePolished();
        root->layout()->activate();
        // The image is counted in device pixels and the view in logical ones: at a ratio of 2,
        // 1571 x 982 becomes 3142 x 1964. The ratio has to be set before rendering, as the painter
        // takes its scale from it.
        QImage out(size * dpr, QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(dpr);
        root->render(&out);
        return out;
    }

    // Gives null when the view has no such child, which the tests use to show that the mark and
    // the product name are absent from the desktop look.
    template <typename T = QWidget> T* child(const char* name) const {
        return root->findChild<T*>(QLatin1String(name));
    }
    // Maps through all parents in between, so widgets at different depths can be compared. The
    // widget must be a descendant of the root.
    QRect inRoot(const QWidget* w) const {
        return QRect(w->mapTo(root.get(), QPoint()), w->size());
    }
    // The pill's widget begins kShakeRoom to the left of the pill itself. Gaps and centring are
    // measured from this inner box, not from the widget.
    QRect pillBox() const {
        const QRect pill = inRoot(child("pill"));
        return QRect(pill.x() + PasswordPill::kShakeRoom, pill.y(), PasswordPill::kWidth,
                     PasswordPill::kHeight);
    }

    Parts parts;
    std::unique_ptr<LockView> root;
    QSize size;
    QImage image;
};

TEST(LockViewLayout, ClockAndDateScaleWithTheScreenAndEverythingElseKeepsItsSize) {
    for (const bool desktopLook : {true, false}) {
        for (const int height : {982, 600, 2000}) {
            SCOPED_TRACE(testing::Message()
                         << "desktopLook " << desktopLook << ", height " << height);
            const BuiltView v(height, {desktopLook, true});
            // 600 and 2000 lie beyond the bounds of the scale. The desktop clock therefore goes
            // from 120 to 90 and 192, and the classic date from 17 to 13 (12.75 rounded) and 27
            // (27.2 rounded).
            const qreal s = height == 982 ? 1.0 : height == 600 ? 0.75 : 1.6;
            const QFont clock = v.parts.clock->font();
            const QFont date = v.parts.dateLabel->font();
            EXPECT_EQ(clock.pixelSize(), qRound((desktopLook ? 120 : 96) * s));
            EXPECT_EQ(clock.weight(), desktopLook ? QFont::DemiBold : QFont::Thin);
            EXPECT_EQ(date.pixelSize(), qRound((desktopLook ? 24 : 17) * s));
            EXPECT_EQ(date.weight(), desktopLook ? QFont::DemiBold : QFont::Normal);
            // The tolerance is tight enough to notice an alpha rounded to 8 bits: 230 / 255 is
            // 0.902, which is too far from 0.9.
            EXPECT_NEAR(v.parts.clock->palette().color(QPalette::WindowText).alphaF(), 0.9, 1e-3);
            EXPECT_NEAR(v.parts.dateLabel->palette().color(QPalette::WindowText).alphaF(), 0.85,
                        1e-3);

            // From here on no expected size is multiplied by s: these parts stay the same at all
            // three heights.
            const auto* name = v.child<QLabel>("name");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("Mina Park"));
            EXPECT_EQ(name->font().pixelSize(), 15);
            EXPECT_EQ(name->font().weight(), QFont::DemiBold);
            EXPECT_EQ(v.parts.message->font().pixelSize(), 12);
            EXPECT_NEAR(v.parts.message->palette().color(QPalette::WindowText).alphaF(), 0.75,
                        1e-3);
            EXPECT_EQ(v.parts.field->font().pixelSize(), 13);

            const auto* product = v.child<QLabel>("productName");
            // Pins the label's presence to the classic look first, so the block below cannot be
            // skipped unnoticed when the label is missing there.
            ASSERT_EQ(product != nullptr, !desktopLook);
            if (product) {
                EXPECT_EQ(product->text(), QStringLiteral("brelwick"));
                EXPECT_EQ(product->font().pixelSize(), 13);
                EXPECT_EQ(product->font().weight(), QFont::DemiBold);
                EXPECT_EQ(v.child("mark")->size(), QSize(22, 22));
            }
        }
    }
}

TEST(LockViewLayout, GroupsSitAtTheirShareOfTheHeightAndThePillRowIsMeasured) {
    for (const bool desktopLook : {true, false}) {
        for (const int height : {982, 600, 2000}) {
            SCOPED_TRACE(testing::Message()
                         << "desktopLook " << desktopLook << ", height " << height);
            const BuiltView v(height, {desktopLook, true});
            const int centreX = v.size.width() / 2;
            const QRect clock = v.inRoot(v.parts.clock);
            const QRect date = v.inRoot(v.parts.dateLabel);

            // Top group: its first item starts 0.07 H below the top.
            if (desktopLook) {
                // The share is rounded to whole pixels: 0.07 of 982 is 68.74 and gives 69; 600
                // gives 42 and 2000 gives 140.
                EXPECT_EQ(date.top(), qRound(0.07 * height));
                // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the
                // first row below it: the two labels touch without a gap. The date stands above
                // the clock here and below it in the classic look.
                EXPECT_EQ(clock.top(), date.bottom() + 1);
            } else {
                const QRect row = v.inRoot(v.child("markRow"));
                EXPECT_EQ(row.top(), qRound(0.07 * height));
                EXPECT_EQ(clock.top(), row.bottom() + 1);
                EXPECT_EQ(date.top(), clock.bottom() + 1);
                EXPECT_NEAR(row.center().x(), centreX, 1);
            }
            // One pixel of slack, because the centre of a rectangle of even width falls between
            // two pixels and QRect rounds it.
            EXPECT_NEAR(clock.center().x(), centreX, 1);
            EXPECT_NEAR(date.center().x(), centreX, 1);

            // Bottom group: avatar, name, pill and message, ending 0.08 H above the bottom.
            const QRect avatar = v.inRoot(v.child("avatar"));
            const QRect name = v.inRoot(v.child("name"));
            const QRect box = v.pillBox();
            const QRect message = v.inRoot(v.parts.message);
            // At 982 the margin is 78.56 rounded to 79, so the message ends at 903. The group is
            // anchored at its lower end, and the gaps checked next lead up from there.
            EXPECT_EQ(message.bottom() + 1, height - qRound(0.08 * height));
            EXPECT_EQ(avatar.size(), QSize(56, 56));
            // The gaps of 10, 14 and 10 are the same at all heights, unlike the clock, which grows
            // with the screen.
            EXPECT_EQ(name.top() - (avatar.bottom() + 1), 10);
            EXPECT_EQ(box.top() - (name.bottom() + 1), 14);
            EXPECT_EQ(message.top() - (box.bottom() + 1), 10);
            for (const QRect& r : {avatar, name, box, message})
                EXPECT_NEAR(r.center().x(), centreX, 1);

            // The field inset 12 from both ends of the pill, centred in it.
            const QRect field = v.inRoot(v.parts.field);
            // Left and right are both columns inside their rectangles, so equal offsets mean equal
            // insets without a correction by one.
            EXPECT_EQ(field.left(), box.left() + 12);
            EXPECT_EQ(field.right(), box.right() - 12);
            EXPECT_NEAR(field.center().y(), box.center().y(), 1);

            // The button 10 right of the pill, centred on it.
            const QRect button = v.inRoot(v.parts.touchBtn);
            EXPECT_EQ(button.size(), QSize(26, 26));
            // The first column past the pill is right() + 1, and the gap of 10 is counted from
            // there. The button is visible in this view, yet the pill alone stays centred: the
            // button does not push it aside.
            EXPECT_EQ(button.left(), box.right() + 1 + 10);
            EXPECT_NEAR(button.center().y(), box.center().y(), 1);
        }
    }
}

TEST(LockViewLayout, ClockAndDateCastTheSameSoftShadow) {
    const BuiltView v(982, {true, false});
    for (QLabel* label : {v.parts.clock, v.parts.dateLabel}) {
        // The cast gives null both for a missing effect and for one of another kind. Qt keeps an
        // effect on one widget at a time, so the two labels need two effects with equal values.
        const auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect());
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->blurRadius(), 12);
        EXPECT_EQ(shadow->offset(), QPointF(0, 0));
        EXPECT_EQ(shadow->color(), QColor::fromRgbF(0, 0, 0, 0.25f));
    }
    EXPECT_EQ(v.child("name")->graphicsEffect(), nullptr);
}

TEST(LockViewLayout, TheFingerprintButtonIsQuietAndShownOnlyWhenUsable) {
    for (const bool usable : {true, false}) {
        const BuiltView v(982, {false, usable});
        QAbstractButton* button = v.parts.touchBtn;
        // isHidden() tells whether the button itself was hidden. isVisible() would be false in
        // both cases, since the view is never shown here.
        EXPECT_EQ(button->isHidden(), !usable);
        EXPECT_FALSE(button->isWindow());
        EXPECT_EQ(button->parentWidget(), v.root.get());
        EXPECT_EQ(button->toolTip(), QStringLiteral("지문으로 풀기"));
        EXPECT_EQ(button->accessibleName(), QStringLiteral("지문"));
        EXPECT_FALSE(button->icon().isNull());
        const auto* alpha = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
        ASSERT_NE(alpha, nullptr);
        EXPECT_DOUBLE_EQ(alpha->opacity(), 0.7);
    }
}

TEST(LockViewLayout, TheAvatarIsA56PointCircleWhateverThePicture) {
    // Wide, tall, larger than the circle and smaller than it: each shape has to be cropped or
    // scaled to the same 56 points.
    for (const QSize pictureSize :
         {QSize(300, 100), QSize(100, 300), QSize(400, 400), QSize(20, 20)}) {
        SCOPED_TRACE(testing::Message() << pictureSize.width() << "x" << pictureSize.height());
        QImage picture(pictureSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(220, 0, 0));
        const BuiltView v(982, {true, false}, picture);
        auto* avatar = v.child<AvatarView>("avatar");
        ASSERT_NE(avatar, nullptr);
        EXPECT_EQ(avatar->size(), QSize(56, 56));
        // Converted out of the premultiplied form so that a channel can be read as it is, whatever
        // the alpha. The size check that follows holds at a device pixel ratio of 1.
        const QImage drawn = avatar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(drawn.size(), QSize(56, 56));
        EXPECT_EQ(qAlpha(drawn.pixel(28, 28)), 255);
        EXPECT_EQ(QColor(drawn.pixel(28, 28)).red(), 220);
        // The circle has a radius of 28, and these points lie about 37 from its centre, so they
        // must be fully transparent even for a picture that fills its whole rectangle.
        for (const QPoint corner : {QPoint(1, 1), QPoint(54, 1), QPoint(1, 54), QPoint(54, 54)})
            EXPECT_EQ(qAlpha(drawn.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
}

TEST(LockViewLayout, TheClassicLookShowsTheClosedMarkAboveTheClock) {
    const BuiltView classic(982, {false, false});
    const QWidget* mark = classic.child("mark");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("brelwick"));
    // The mark's ring shows as light pixels over the dark wallpaper.
    const QRect r = classic.inRoot(mark);
    int light = 0;
    // Both bounds belong to the rectangle, hence the <=. Widget coordinates serve as pixel indices
    // because the image was drawn at a ratio of 1. The mark covers 22 x 22, or 484 pixels, of
    // which more than 40 must be light.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            light += QColor(classic.image.pixel(x, y)).lightness() > 150;
    EXPECT_GT(light, 40);
    const BuiltView mac(982, {true, false});
    EXPECT_EQ(mac.child("mark"), nullptr);
}

TEST(LockViewLayout, TheViewTellsWhatTheUserDidAndLeavesTheRestToItsOwner) {
    BuiltView v(982, {false, true});
    v.root->show();
    QSignalSpy submitted(v.root.get(), &LockView::submitted);
    QSignalSpy asked(v.root.get(), &LockView::fingerprintRequested);
    QTest::keyClicks(v.parts.field, QStringLiteral("abc"));
    QTest::keyClick(v.parts.field, Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(v.parts.field->text(), QStringLiteral("abc")); // what follows is the owner's

    // The click on the field comes first, while the count is still zero, so a request caused by it
    // could not hide among the later ones.
    QTest::mouseClick(v.parts.field, Qt::LeftButton);
    EXPECT_EQ(asked.count(), 0);
    // Five pixels from the left edge at half height is bare view, away from the centred groups.
    QTest::mouseClick(v.root.get(), Qt::LeftButton, {}, QPoint(5, v.root->height() / 2));
    QTest::mouseClick(v.parts.touchBtn, Qt::LeftButton);
    // One request from the view and one from the button. A click on the button that also reached
    // the view behind it would make three.
    EXPECT_EQ(asked.count(), 2);

    // One stand-in prompt at a time, clear of the pill.
    v.root->showFingerprintPanel(QStringLiteral("잠긴 척을 풀어요"));
    // The repeated call must leave one panel in the tree, not a second one on top of the first.
    v.root->showFingerprintPanel(QStringLiteral("잠긴 척을 풀어요"));
    EXPECT_EQ(v.root->findChildren<FingerprintPanel*>().size(), 1);
    const QRect pill = v.inRoot(v.root->pill());
    EXPECT_FALSE(v.root->fingerprintPanel()->geometry().intersects(pill));
    v.root->hideFingerprintPanel();
    EXPECT_EQ(v.root->fingerprintPanel(), nullptr);
    // Looked up without a turn of the event loop in between, so the panel has to leave the tree at
    // once and not by a deferred deletion.
    EXPECT_TRUE(v.root->findChildren<FingerprintPanel*>().isEmpty());
}

using LockViewTest = LockControllerFixture;

// The preference and the reader count only together: with either one missing, the hint is the one
// for a password alone and the button is hidden.
TEST_F(LockViewTest, HintPlaceholderAndButtonFollowLookPreferenceAndReader) {
    const struct {
        bool desktopLook, fingerprintPref, reader;
        QString hint, placeholder;
    } table[] = {
        {true, true, true, QStringLiteral("지문 또는 암호 입력"), QStringLiteral("암호 입력")},
        {true, true, false, LockPrompt::prompt(), QStringLiteral("암호 입력")},
        {true, false, true, LockPrompt::prompt(), QStringLiteral("암호 입력")},
        {false, true, true, QStringLiteral("화면을 누르면 지문으로 풀 수 있어요"),
         QStringLiteral("brelwick 암호")},
        {false, true, false, QStringLiteral("brelwick 암호를 입력하세요"),
         QStringLiteral("brelwick 암호")},
        {false, false, true, QStringLiteral("brelwick 암호를 입력하세요"),
         QStringLiteral("brelwick 암호")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.hint.toStdString());
        // Preferences and reader are set before the controller is made and locked, so its view is
        // built from this row's values.
        prefs.setDesktopLook(row.desktopLook);
        prefs.setFingerprintUnlock(row.fingerprintPref);
        biometrics.isAvailable = row.reader;
        auto& c = make();
        c.lock();
        EXPECT_EQ(message(), row.hint);
        EXPECT_EQ(c.field()->placeholderText(), row.placeholder);
        EXPECT_EQ(c.touchBtn()->isHidden(), !(row.fingerprintPref && row.reader));
        EXPECT_TRUE(c.keyWindow()->isAncestorOf(c.touchBtn()));
        // Unlocks again, so that the next row does not begin while this row's lock is still up.
        type(kRightPassword);
    }
}

TEST_F(LockViewTest, AClickAnywhereOnTheMainViewButTheFieldAsksForAFinger) {
    prefs.setFingerprintUnlock(true);
    biometrics.isAvailable = true;
    auto& c = make();
    c.lock();
    QWidget* view = c.keyWindow()->content();
    ASSERT_NE(view, nullptr);
    // The clock and the message are labels lying on the view, so a click on either has to count as
    // a click on the view.
    struct {
        QWidget* widget;
        QPoint at;
    } clicks[] = {{view, QPoint(5, view->height() / 2)},
                  {c.clock(), c.clock()->rect().center()},
                  {c.message(), c.message()->rect().center()}};
    int expected = 0;
    for (const auto& click : clicks) {
        QTest::mouseClick(click.widget, Qt::LeftButton, {}, click.at);
        EXPECT_EQ(biometrics.requests, ++expected) << click.widget->metaObject()->className();
        // Ends the request as failed. Otherwise it would still be pending at the next click, which
        // could then not be told apart as a request of its own.
        biometrics.finish(false, -2);
    }
    // A click on the field is for typing and must leave the count where the loop ended; the button
    // then adds exactly one.
    QTest::mouseClick(c.field(), Qt::LeftButton);
    EXPECT_EQ(biometrics.requests, expected);
    QTest::mouseClick(c.touchBtn(), Qt::LeftButton);
    EXPECT_EQ(biometrics.requests, expected + 1);
}

TEST_F(LockViewTest, ThePreviewDrawsANeverLockedControllersViewAtTheScreensPixels) {
    // Name and time are fixed by overrides so that they can be compared as text. The date has no
    // override here, which is why it is merely checked for not being empty.
    const LockLook named(prefs,
                         {std::nullopt, QStringLiteral("Mina Park"), QStringLiteral("9:41"), false},
                         LookServices{});
    // Built directly and not through make(), since it needs its own look, and lock() is never
    // called on it.
    LockController c(
        {clock, app, frontmost, input, obscured, fill, power, biometrics, passwords, prefs, named},
        std::nullopt);
    QScreen* screen = LockPreview::mainScreen();
    ASSERT_NE(screen, nullptr);
    // The caller owns the view it gets. Being declared after the controller, it is destroyed
    // first.
    const std::unique_ptr<WallpaperView> view(c.lockView(screen));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(c.clock()->text(), QStringLiteral("9:41"));
    EXPECT_FALSE(c.dateLabel()->text().isEmpty());
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("name"))->text(),
              QStringLiteral("Mina Park"));
    EXPECT_FALSE(view->findChild<AvatarView*>(QStringLiteral("avatar"))->picture().isNull());

    const QImage image = LockPreview::render(view.get(), screen);
    // Logical size times the ratio: a screen of 1920 x 1080 at a ratio of 2 has to give 3840 x
    // 2160 pixels.
    EXPECT_EQ(image.size(), screen->geometry().size() * screen->devicePixelRatio());
    EXPECT_EQ(image.devicePixelRatio(), screen->devicePixelRatio());
    // Rendering must have no side effects: the controller stays unlocked, no lock window exists
    // and the view was drawn without being shown.
    EXPECT_FALSE(c.isLocked());
    EXPECT_TRUE(c.windows().isEmpty());
    EXPECT_FALSE(view->isVisible());
}

} // namespace
} // namespace brelwick::test
