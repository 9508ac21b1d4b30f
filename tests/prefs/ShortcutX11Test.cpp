/*
 * Sends real key chords to a Qt window with xdotool and compares the shortcuts made of them with
 * the expected texts. An event filter on the window turns each press into one text as it arrives,
 * and the test waits until enough have been logged. The window must be active before the keys are
 * sent, or they would go elsewhere.
 */
#include "prefs/Shortcut.h"

#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

// Keeps what fromEvent makes of each non-modifier key press the window receives
// (xdotool may toggle NumLock to reach a keypad keysym).
class PressLog final : public QObject {
public:
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int k = key->key();
            // A chord also produces a press for each modifier it holds; skipping those leaves one
            // entry per chord, in step with the expected list.
            if (k != Qt::Key_Control && k != Qt::Key_Shift && k != Qt::Key_Alt &&
                k != Qt::Key_Meta && k != Qt::Key_Super_L && k != Qt::Key_Super_R &&
                k != Qt::Key_NumLock) {
                const auto shortcut = Shortcut::fromEvent(*key);
                // A rejected press is logged as "none" so that it keeps its place in the sequence.
                texts << (shortcut ? shortcut->text() : QStringLiteral("none"));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Real key presses through the X server (XTEST), read by Qt's xcb platform.
TEST(ShortcutX11, RealKeyPressesBecomeShortcuts) {
    QWidget window;
    PressLog log;
    window.installEventFilter(&log);
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const QStringList keys = {"ctrl+super+l", "ctrl+shift+1", "shift+F5",
                              "alt+space",    "shift+a",      "ctrl+shift+Tab",
                              "ctrl+KP_1",    "super+Return", "ctrl+alt+bracketright",
                              "F12"};
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), QStringList{"key"} + keys), 0);
    const QStringList expected = {
        "Ctrl+Super+L",   "Ctrl+Shift+1", "Shift+F5",     "Alt+Space",  "none",
        "Ctrl+Shift+Tab", "Ctrl+#83",     "Super+Return", "Ctrl+Alt+]", "F12"};
    // xdotool can exit before Qt has read the presses, so the event loop runs for up to five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.texts.size() >= expected.size(); }, 5000));
    EXPECT_EQ(log.texts.join(u' ').toStdString(), expected.join(u' ').toStdString());
}

} // namespace
} // namespace brelwick
