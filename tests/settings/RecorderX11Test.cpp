#include "Eventually.h"
#include "FakeAgentServices.h"
#include "TempDir.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "prefs/RecordingGate.h"
#include "prefs/ShortcutRecorderModel.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace brelwick::test {
namespace {

void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
}

// Key presses through the X server, as the user makes them, into a focused window that
// also has a window shortcut on one of the combinations (as the main menu has).
TEST(RecorderX11, RealKeyPressesGoToTheRecorderOnly) {
    TempDir dir;
    DefaultsStore store(dir.path());
    Prefs prefs(store);
    FakeSounds sounds;
    RecordingGate recordings;
    ShortcutRecorderModel model(prefs, sounds, recordings, {});
    QLineEdit window;
    int menuFired = 0;
    auto* item = new QAction(&window);
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_L));
    window.addAction(item);
    QObject::connect(item, &QAction::triggered, [&] { ++menuFired; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QList<Shortcut> delivered;
    auto deliver = [&](Shortcut s) { delivered << s; };

    struct Case {
        const char* keys;
        std::optional<Shortcut> shortcut; // none: beeps and keeps recording
    };
    const Case cases[] = {
        {"F5", Shortcut{96, 0}},
        {"super+shift+a", Shortcut{0, 0x300}},
        {"ctrl+super+l", Shortcut{37, 0x1100}},
        {"a", std::nullopt},
        {"shift+a", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        delivered.clear();
        sounds.played.clear();
        model.start(deliver);
        xdotool({"key", QString::fromLatin1(c.keys)});
        if (c.shortcut) {
            ASSERT_TRUE(eventually([&] { return !delivered.isEmpty(); }));
            EXPECT_EQ(delivered, QList<Shortcut>{*c.shortcut});
            EXPECT_FALSE(model.recording());
        } else {
            ASSERT_TRUE(eventually([&] { return !sounds.played.isEmpty(); }));
            EXPECT_TRUE(model.recording());
            model.stop();
        }
    }
    EXPECT_EQ(menuFired, 0);
    EXPECT_TRUE(window.text().isEmpty());

    // The modifiers held show before any key; escape ends without a sound.
    model.start(deliver);
    xdotool({"keydown", "ctrl", "keydown", "alt"});
    EXPECT_TRUE(eventually([&] { return model.live() == QStringLiteral("Ctrl+Alt"); }));
    xdotool({"keyup", "alt", "keyup", "ctrl"});
    EXPECT_TRUE(eventually([&] { return model.live().isEmpty(); }));
    sounds.played.clear();
    xdotool({"key", "Escape"});
    EXPECT_TRUE(eventually([&] { return !model.recording(); }));
    EXPECT_TRUE(sounds.played.isEmpty());

    // Once recording ends the window's own shortcut works again.
    xdotool({"key", "ctrl+super+l"});
    EXPECT_TRUE(eventually([&] { return menuFired == 1; }));
}

} // namespace
} // namespace brelwick::test
