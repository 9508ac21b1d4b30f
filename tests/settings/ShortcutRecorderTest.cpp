#include "FakeAgentServices.h"
#include "TempDir.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "prefs/RecordingGate.h"
#include "prefs/ShortcutRecorderModel.h"
#include "settings/KeyCaps.h"
#include "settings/ShortcutField.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace brelwick::test {
namespace {

using Delivered = QList<std::optional<Shortcut>>;

/// A window with a text field holding the focus, and two fields over the process's two
/// models, as the panes have them.
class Recorder : public ::testing::Test {
protected:
    Recorder() : store(dir.path()), prefs(store) {
        auto* column = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        column->addWidget(edit);
        field = new ShortcutField(
            prefs.lockKey(), [this](std::optional<Shortcut> s) { delivered << s; }, model, &window);
        column->addWidget(field);
        other = new ShortcutField(prefs.awakeKey(), {}, otherModel, &window);
        column->addWidget(other);
        window.show();
        edit->setFocus();
    }

    void record() {
        ASSERT_TRUE(field->recordButton());
        QTest::mouseClick(field->recordButton(), Qt::LeftButton);
        ASSERT_TRUE(model.recording());
        registrations = 0;
    }
    /// The key goes where the user's typing goes: the focused text field.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyPress(edit, key, mods);
        QTest::keyRelease(edit, key, mods);
    }
    QString capsule() const { return field->capsule() ? field->capsule()->text() : QString(); }

    TempDir dir;
    DefaultsStore store;
    Prefs prefs;
    FakeSounds sounds;
    int registrations = 0;
    QList<bool> recordingAtRegistration;
    RecordingGate recordings;
    ShortcutRecorderModel model{prefs, sounds, recordings, [this] {
                                    ++registrations;
                                    recordingAtRegistration << prefs.recording();
                                }};
    ShortcutRecorderModel otherModel{prefs, sounds, recordings, {}};
    QWidget window;
    QLineEdit* edit;
    ShortcutField* field;
    ShortcutField* other;
    Delivered delivered;
};

TEST_F(Recorder, KeyPressesAreTurnedIntoShortcutsOrRefused) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::optional<Shortcut> shortcut; // none: beeps and goes on recording
    };
    const Case cases[] = {
        {"F5 alone", Qt::Key_F5, {}, Shortcut{96, 0}},
        {"command shift L", Qt::Key_L, Qt::MetaModifier | Qt::ShiftModifier, Shortcut{37, 0x300}},
        {"control option L", Qt::Key_L, Qt::ControlModifier | Qt::AltModifier,
         Shortcut{37, 0x1800}},
        {"a letter alone", Qt::Key_A, {}, std::nullopt},
        {"shift and a letter", Qt::Key_A, Qt::ShiftModifier, std::nullopt},
        {"return alone", Qt::Key_Return, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delivered.clear();
        sounds.played.clear();
        record();
        press(c.key, c.mods);
        if (!c.shortcut) {
            EXPECT_EQ(sounds.played, QStringList{QStringLiteral("beep")});
            EXPECT_TRUE(model.recording());
            EXPECT_EQ(capsule(), QStringLiteral("단축키 입력…"));
            model.stop();
            QCoreApplication::processEvents();
            EXPECT_TRUE(delivered.isEmpty());
            continue;
        }
        EXPECT_FALSE(model.recording());
        EXPECT_FALSE(prefs.recording());
        // Delivered a turn later, to a recording already closed.
        EXPECT_TRUE(delivered.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, Delivered{c.shortcut});
        EXPECT_TRUE(sounds.played.isEmpty());
    }
    // Nothing the recorder saw reached the focused field.
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(Recorder, EscapeCancelsSilentlyAndTheHotKeysComeBack) {
    record();
    EXPECT_TRUE(prefs.recording());
    press(Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.recording());
    EXPECT_FALSE(prefs.recording());
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(sounds.played.isEmpty());
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(recordingAtRegistration.last(), false);
    // The capsule is gone and the field shows the stored shortcut again.
    EXPECT_FALSE(field->capsule());
    ASSERT_TRUE(field->recordButton());
}

TEST_F(Recorder, StartingSuspendsTheHotKeysWhileTheFlagIsSet) {
    QTest::mouseClick(field->recordButton(), Qt::LeftButton);
    EXPECT_EQ(recordingAtRegistration, QList<bool>{true});
    // The other field's model is not recording and shows nothing of this one.
    EXPECT_FALSE(other->capsule());
    EXPECT_TRUE(other->recordButton());
    // A click on the capsule cancels.
    QTest::mouseClick(field->capsule(), Qt::LeftButton);
    EXPECT_FALSE(model.recording());
    EXPECT_EQ(recordingAtRegistration, (QList<bool>{true, false}));
}

// The lock field left recording on its tab, then the keep-awake field started on the other.
TEST_F(Recorder, TheHotKeysStaySuspendedUntilTheLastRecordingEnds) {
    model.start({});
    otherModel.start({});
    otherModel.stop();
    EXPECT_TRUE(model.recording());
    EXPECT_TRUE(prefs.recording());
    model.stop();
    EXPECT_FALSE(prefs.recording());
}

// A field's model that goes while recording must not hold the hot keys off for good.
TEST_F(Recorder, AModelThatGoesWhileRecordingClosesItsPartOfTheGate) {
    {
        ShortcutRecorderModel passing{prefs, sounds, recordings, {}};
        passing.start({});
        model.start({});
    }
    EXPECT_TRUE(recordings.isOpen());
    model.stop();
    EXPECT_FALSE(recordings.isOpen());
    EXPECT_FALSE(prefs.recording());
}

TEST_F(Recorder, TheCapsuleShowsTheModifiersHeld) {
    record();
    EXPECT_EQ(capsule(), QStringLiteral("단축키 입력…"));
    // The hint names the modifiers as the capsule and the key caps do.
    EXPECT_EQ(field->capsule()->toolTip(),
              QStringLiteral("조합키(%1 중 하나 이상)와 함께 누르세요. esc는 취소")
                  .arg(Shortcut::modifierNames(Shortcut::controlKey | Shortcut::optionKey |
                                               Shortcut::cmdKey)
                           .join(u' ')));
    // Pressed in the other order, shown in the fixed one.
    QTest::keyPress(edit, Qt::Key_Alt);
    EXPECT_EQ(capsule(), QStringLiteral("Alt …"));
    QTest::keyPress(edit, Qt::Key_Control, Qt::AltModifier);
    EXPECT_EQ(model.live(), QStringLiteral("Ctrl+Alt"));
    EXPECT_EQ(capsule(), QStringLiteral("Ctrl+Alt …"));
    QTest::keyRelease(edit, Qt::Key_Control, Qt::AltModifier | Qt::ControlModifier);
    QTest::keyRelease(edit, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(capsule(), QStringLiteral("단축키 입력…"));
    EXPECT_TRUE(model.recording());
    EXPECT_TRUE(sounds.played.isEmpty());
}

TEST_F(Recorder, TheFieldShowsCapsAndClearsWithoutRecording) {
    ASSERT_EQ(prefs.lockKey(), Prefs::defaultLockKey);
    const auto* caps = field->recordButton()->findChild<KeyCaps*>();
    ASSERT_TRUE(caps);
    EXPECT_EQ(caps->keys(), (QStringList{"Ctrl", "Super", "L"}));
    ASSERT_TRUE(field->clearButton());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_EQ(delivered, Delivered{std::nullopt});
    EXPECT_FALSE(model.recording());

    // It shows what the owner stores, not what was asked for.
    field->setValue(std::nullopt);
    EXPECT_FALSE(field->clearButton());
    EXPECT_EQ(field->recordButton()->text(), QStringLiteral("단축키 정하기"));
    EXPECT_EQ(field->recordButton()->toolTip(), QStringLiteral("눌러서 새 단축키 입력"));
    // A stored key code this keyboard has no name for is shown by its number.
    field->setValue(Shortcut{999, Shortcut::controlKey});
    EXPECT_EQ(field->recordButton()->findChild<KeyCaps*>()->keys(), (QStringList{"Ctrl", "#999"}));
}

TEST_F(Recorder, ARecordingOutlivesItsField) {
    record();
    delete field;
    field = nullptr;
    press(Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, (Delivered{Shortcut{96, 0}}));
}

TEST_F(Recorder, KeysTypedAfterTheRecordingReachTheWindowAgain) {
    record();
    press(Qt::Key_Escape);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
}

} // namespace
} // namespace brelwick::test
