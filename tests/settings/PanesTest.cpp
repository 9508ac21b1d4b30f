/*
 * Drives the awake and lock panes over real preferences in a scratch folder, with fakes for the
 * clock, the fingerprint reader and the sounds. Each pane gets its services from the fixture when
 * it is shown; its requests to the agent are recorded as strings in calls, while settings go
 * straight to prefs. Tests check both directions, a control writing its preference and a
 * preference changed elsewhere moving the control, and read the folder again to see what was
 * really stored. Flags on the fixture describe the agent and the desktop, so they have to be set
 * before a pane is shown.
 */
#include "Eventually.h"
#include "FakeAgentServices.h"
#include "FakeBiometrics.h"
#include "FakeClock.h"
#include "TempDir.h"
#include "awake/AwakeState.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "prefs/RecordingGate.h"
#include "prefs/ShortcutRecorderModel.h"
#include "settings/AwakePane.h"
#include "settings/LockPane.h"
#include "settings/PaneHeader.h"
#include "settings/ShortcutField.h"
#include "settings/ToggleSwitch.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace brelwick::test {
namespace {

/// Both panes over real preferences in a scratch folder; the agent's operations recorded.
class Panes : public ::testing::Test {
protected:
    Panes() : store(dir.path()), prefs(store) {}

    // Called anew for each pane shown. The pane works on the fixture's own objects, so a test can
    // change prefs, awake or clock afterwards and watch the pane react.
    PaneServices services() {
        PaneActions actions{
            [this](int minutes) {
                calls << QStringLiteral("startAwake %1").arg(minutes);
                // A refused start is still recorded but leaves the awake state off, which is all
                // the pane gets to see of a refusal.
                if (!refuseStart)
                    awake.setActive(true);
            },
            [this](bool announce) {
                // The flag is formatted as a number, so an announced stop reads "stopAwake 1".
                calls << QStringLiteral("stopAwake %1").arg(announce);
                awake.setActive(false);
            },
            [this](std::optional<Shortcut> s, bool lock) {
                calls << QStringLiteral("applyShortcut %1 %2")
                             .arg(s ? s->text() : QStringLiteral("none"))
                             .arg(lock);
            },
            [this] { calls << QStringLiteral("changePassword"); },
        };
        // Without an agent the pane gets an empty PaneActions and has to cope with operations that
        // are not there.
        return {prefs,
                awake,
                clock,
                biometrics,
                lockRecorder,
                awakeRecorder,
                withAgent ? actions : PaneActions{},
                PaneDesktop{hotKeys, idleTime, hotCorner, coverNote}};
    }
    // The caller owns the pane, which must be gone before the fixture is, since it uses the
    // fixture's objects.
    template <typename Pane> std::unique_ptr<Pane> show() {
        auto pane = std::make_unique<Pane>(services());
        pane->resize(520, 600);
        pane->show();
        return pane;
    }
    /// The control of the row labelled label.
    template <typename T> static T* row(QWidget* pane, const QString& label) {
        // Rows are found by accessible name, so a control's accessible name has to match its
        // visible label exactly. A missing row is recorded as a failure, but the test runs on with
        // a null pointer.
        for (T* w : pane->findChildren<T*>())
            if (w->accessibleName() == label)
                return w;
        ADD_FAILURE() << "no row " << label.toStdString();
        return nullptr;
    }
    static QStringList texts(const QComboBox* box) {
        QStringList all;
        for (int i = 0; i < box->count(); ++i)
            all << box->itemText(i);
        return all;
    }
    // Word wrap is what tells the explanatory lines from the row labels here. Hidden labels count
    // as well, as long as they have a text.
    static QStringList secondaryTexts(QWidget* pane) {
        QStringList all;
        for (const QLabel* l : pane->findChildren<QLabel*>())
            if (l->wordWrap() && !l->text().isEmpty())
                all << l->text();
        return all;
    }
    static QStringList headers(QWidget* pane) {
        QStringList all;
        for (const PaneHeader* h : pane->findChildren<PaneHeader*>())
            all << h->title();
        return all;
    }
    /// The store as a fresh process would read it.
    Prefs reread() { return Prefs(rereads.emplace_back(dir.path())); }

    // The order of declaration matters: the store opens the folder, prefs works on the store and
    // the recorders work on prefs. Members are built in this order and destroyed in reverse.
    TempDir dir;
    DefaultsStore store;
    Prefs prefs;
    AwakeState awake;
    FakeClock clock;
    FakeBiometrics biometrics;
    FakeSounds sounds;
    RecordingGate recordings;
    ShortcutRecorderModel lockRecorder{prefs, sounds, recordings, {}};
    ShortcutRecorderModel awakeRecorder{prefs, sounds, recordings, {}};
    // Stores opened by reread(). A deque does not move its elements when it grows at the end, so a
    // Prefs from an earlier call keeps a valid store.
    std::deque<DefaultsStore> rereads;
    QStringList calls;
    bool withAgent = true;
    bool refuseStart = false;
    // The desktop allows everything by default; a test turns off the one ability it is about.
    bool hotKeys = true;
    bool idleTime = true;
    bool hotCorner = true;
    QString coverNote;
};

TEST_F(Panes, ShowingAPaneWritesNothing) {
    biometrics.isAvailable = true;
    prefs.setAwakeMinutes(45); // off the scale
    prefs.setIdleMinutes(7);   // not a choice
    prefs.setHotCorner(9);     // not a corner
    QFile file(dir.file(QStringLiteral("defaults.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The snapshot is taken after the odd values are stored, so a pane that corrected one of them
    // would change the bytes.
    const QByteArray before = file.readAll();
    QSignalSpy changes(&prefs, &Prefs::changed);
    {
        auto a = show<AwakePane>();
        auto l = show<LockPane>();
        // Gives work the panes may have put off a chance to run, so that a late write would be
        // noticed too.
        QCoreApplication::processEvents();
        // A valid value outside the choices selects nothing rather than something else.
        EXPECT_EQ(l->idlePicker()->currentIndex(), -1);
    }
    EXPECT_TRUE(changes.isEmpty());
    file.seek(0);
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(Panes, AwakePaneTextsAsWritten) {
    // With the idle lock off there is no note about it; at the default of five minutes it would
    // add a line to the texts below.
    prefs.setIdleMinutes(0);
    auto pane = show<AwakePane>();
    EXPECT_EQ(headers(pane.get()), (QStringList{"깨어 있기 (잠자기 방지)", "트리거", "알림"}));
    EXPECT_EQ(
        secondaryTexts(pane.get()),
        (QStringList{"켜 두면 컴퓨터가 잠자지 않아요. 다운로드, 렌더, 자동화가 끊기지 않습니다.",
                     "왼쪽 클릭을 바꿔도 오른쪽 클릭(또는 Ctrl+클릭)하면 메뉴가 열려요.",
                     "깨어 있기가 켜지거나 꺼질 때, 배터리 때문에 꺼질 때, 잠긴 척을 풀었을 "
                     "때 얼마나 가려져 있었는지 알려 줘요."}));
    EXPECT_EQ(texts(row<QComboBox>(pane.get(), "메뉴바 아이콘 왼쪽 클릭")),
              (QStringList{"메뉴 열기", "잠긴 척하기", "깨어 있기 켜기/끄기"}));
}

TEST_F(Panes, AwakePaneSaysWhenTheIdleLockKeepsTheDisplayOn) {
    // The default idle lock keeps the display on while the keep-awake switch reads off.
    auto pane = show<AwakePane>();
    // Pins the default, because the sentence expected below names five minutes. If the default
    // changes, the test stops here with a clear reason.
    ASSERT_EQ(prefs.idleMinutes(), 5);
    EXPECT_FALSE(pane->activeToggle()->isChecked());
    // Asks whether the note would show inside the pane, which does not depend on the window being
    // on screen.
    EXPECT_TRUE(pane->idleNote()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->idleNote()->text(),
              QStringLiteral("자리 비우면 잠긴 척(5분)이 켜져 있어서 깨어 있기를 꺼 두어도 화면이 "
                             "꺼지지 않아요. 잠긴 척 탭에서 바꿀 수 있어요."));
    // Zero turns the idle lock off. The same pane has to follow this change and the next one,
    // which also puts the new number into the text.
    prefs.setIdleMinutes(0);
    EXPECT_FALSE(pane->idleNote()->isVisibleTo(pane.get()));
    prefs.setIdleMinutes(15);
    EXPECT_TRUE(pane->idleNote()->isVisibleTo(pane.get()));
    EXPECT_TRUE(pane->idleNote()->text().startsWith(QStringLiteral("자리 비우면 잠긴 척(15분)")));
}

TEST_F(Panes, AwakePaneSwitchesEditTheirSettings) {
    // Ties a row's label to the getter and setter of its preference, so one loop can test every
    // switch in both directions.
    struct Case {
        const char* label;
        bool (Prefs::*get)() const;
        void (Prefs::*set)(bool);
    };
    const Case cases[] = {
        {"화면 보호기·화면 꺼짐 막기", &Prefs::suppressScreenSaver, &Prefs::setSuppressScreenSaver},
        {"배터리 부족 시 비활성화 (20% 이하)", &Prefs::stopOnLowBattery,
         &Prefs::setStopOnLowBattery},
        {"앱 실행 시 켜기", &Prefs::awakeOnLaunch, &Prefs::setAwakeOnLaunch},
        {"알림 보내기", &Prefs::notify, &Prefs::setNotify},
        {"켜고 끌 때 효과음", &Prefs::sound, &Prefs::setSound},
    };
    auto pane = show<AwakePane>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* sw = row<ToggleSwitch>(pane.get(), QString::fromUtf8(c.label));
        ASSERT_TRUE(sw);
        EXPECT_EQ(sw->isChecked(), (prefs.*c.get)());
        // Remembered because the click inverts the value; setting it back below tests the other
        // direction and leaves the preference as it was found.
        const bool was = (prefs.*c.get)();
        QTest::mouseClick(sw, Qt::LeftButton);
        EXPECT_EQ((prefs.*c.get)(), !was);
        // Read from the folder through a new store, so a value that was changed in memory alone
        // would fail here.
        EXPECT_EQ((reread().*c.get)(), !was);
        // A change made elsewhere shows at once.
        (prefs.*c.set)(was);
        EXPECT_EQ(sw->isChecked(), was);
    }
}

TEST_F(Panes, SwitchingNotificationsOnAsksAgain) {
    // Must be off first, since the request belongs to switching on. The spy is made after this, so
    // it counts the click alone.
    prefs.setNotify(false);
    auto pane = show<AwakePane>();
    QSignalSpy asks(&prefs, &Prefs::notificationAuthorizationRequested);
    QTest::mouseClick(row<ToggleSwitch>(pane.get(), "알림 보내기"), Qt::LeftButton);
    EXPECT_EQ(asks.size(), 1);
}

TEST_F(Panes, ClickActionPickerStoresItsRawValues) {
    auto pane = show<AwakePane>();
    auto* box = row<QComboBox>(pane.get(), "메뉴바 아이콘 왼쪽 클릭");
    for (int value : {2, 1, 0}) {
        // This is the signal a combo box sends when the user picks an entry; setting the index
        // from code would not send it. For this picker the index is also the stored value.
        box->activated(value);
        EXPECT_EQ(prefs.clickAction(), value);
    }
    prefs.setClickAction(2);
    EXPECT_EQ(box->currentText(), QStringLiteral("깨어 있기 켜기/끄기"));
}

// Stored values outside a setting's range act as off (or as the menu); so they show.
TEST_F(Panes, ValuesOutOfRangeShowWhatTheProgramDoes) {
    auto awakePane = show<AwakePane>();
    auto lockPane = show<LockPane>();
    QComboBox* click = row<QComboBox>(awakePane.get(), "메뉴바 아이콘 왼쪽 클릭");
    // Rows run in order against panes that stay open, and rows with valid values sit between the
    // odd ones, so the pickers have to move and not just keep an earlier text. The last row leaves
    // the click action at 1, which is what the reread at the end expects.
    const struct {
        void (Prefs::*set)(int);
        int stored;
        QComboBox* box;
        const char* shown;
    } cases[] = {
        {&Prefs::setIdleMinutes, -5, lockPane->idlePicker(), "사용 안 함"},
        {&Prefs::setIdleMinutes, 5, lockPane->idlePicker(), "5분 동안 입력 없으면"},
        {&Prefs::setHotCorner, 9, lockPane->cornerPicker(), "사용 안 함"},
        {&Prefs::setHotCorner, -1, lockPane->cornerPicker(), "사용 안 함"},
        {&Prefs::setHotCorner, 3, lockPane->cornerPicker(), "왼쪽 아래"},
        {&Prefs::setClickAction, 7, click, "메뉴 열기"},
        {&Prefs::setClickAction, -3, click, "메뉴 열기"},
        {&Prefs::setClickAction, 1, click, "잠긴 척하기"},
    };
    for (const auto& c : cases) {
        (prefs.*c.set)(c.stored);
        EXPECT_EQ(c.box->currentText(), QString::fromUtf8(c.shown)) << c.stored;
    }
    // Showing is not storing: a new pane reads the odd values and leaves them as they are.
    prefs.setIdleMinutes(-5);
    prefs.setAwakeMinutes(-5);
    // Built after the odd values were stored, so this covers reading them at construction, where
    // the loop above covered following a change.
    auto again = show<LockPane>();
    auto awakeAgain = show<AwakePane>();
    EXPECT_EQ(again->idlePicker()->currentText(), QStringLiteral("사용 안 함"));
    // A negative duration shows as unlimited, just as 0 does.
    EXPECT_EQ(awakeAgain->durationLabel()->text(), QStringLiteral("무제한"));
    EXPECT_EQ(reread().idleMinutes(), -5);
    EXPECT_EQ(reread().clickAction(), 1);
    EXPECT_EQ(reread().awakeMinutes(), -5);
}

TEST_F(Panes, DurationSliderReadsAndWritesTheScale) {
    // Reading: stored minutes -> slider position, label.
    const std::tuple<int, int, const char*> reading[] = {
        {15, 0, "15분"},   {30, 1, "30분"},   {60, 2, "1시간"},  {120, 3, "2시간"},
        {180, 4, "3시간"}, {300, 5, "5시간"}, {480, 6, "8시간"}, {0, 7, "무제한"},
        {45, 7, "45분"},   {90, 7, "1시간"},  {-5, 7, "무제한"}, {100000, 7, "1666시간"},
    };
    auto pane = show<AwakePane>();
    // The scale's own values take positions 0 to 7, with 0 minutes, unlimited, at the end. A value
    // off the scale parks the slider at 7 while the label still tells the real time. From an hour
    // up it shows whole hours rounded down: 90 minutes read as 1 hour, and 100000 / 60 = 1666.67
    // as 1666.
    for (const auto& [minutes, position, label] : reading) {
        prefs.setAwakeMinutes(minutes);
        EXPECT_EQ(pane->durationSlider()->value(), position) << minutes;
        EXPECT_EQ(pane->durationLabel()->text(), QString::fromUtf8(label)) << minutes;
    }
    // Writing: each position stores its duration.
    for (int position = 0; position < 8; ++position) {
        // A slider reports only real changes, so setting the position it already has would store
        // nothing. Position 0 is reached from 1 and the others from 0.
        pane->durationSlider()->setValue(position == 0 ? 1 : 0); // make it move
        pane->durationSlider()->setValue(position);
        EXPECT_EQ(prefs.awakeMinutes(), AwakePane::scale[position]);
    }
    pane->durationSlider()->setValue(2);
    EXPECT_EQ(reread().awakeMinutes(), 60);
    EXPECT_EQ(pane->durationLabel()->text(), QStringLiteral("1시간"));
    // Rounding of a value between steps: halves away from zero, never off the scale.
    const std::pair<double, int> rounding[] = {{2.5, 120}, {2.49, 60}, {-0.5, 15}, {7.6, 0}};
    // Traced: 2.5 rounds to 3, which is 120 minutes; 2.49 rounds to 2, which is 60; -0.5 rounds to
    // -1 and is held at 0, which is 15; 7.6 rounds to 8 and is held at 7, which is 0, unlimited.
    for (const auto& [value, minutes] : rounding)
        EXPECT_EQ(AwakePane::minutesAt(value), minutes) << value;
}

TEST_F(Panes, TheActiveSwitchStartsAndStopsKeepAwake) {
    // Unlimited, so the start request carries 0 and the status line has no remaining time to show.
    prefs.setAwakeMinutes(0);
    auto pane = show<AwakePane>();
    EXPECT_TRUE(pane->statusLine()->isHidden() || !pane->statusLine()->isVisibleTo(pane.get()));
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{"startAwake 0"});
    EXPECT_TRUE(pane->statusLine()->isVisibleTo(pane.get()));
    EXPECT_EQ(pane->statusLine()->text(), QStringLiteral("끌 때까지 계속 깨어 있어요"));
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    // The 1 says that a stop made from the pane is to be announced.
    EXPECT_EQ(calls.last(), QStringLiteral("stopAwake 1"));
    EXPECT_FALSE(pane->statusLine()->isVisibleTo(pane.get()));
    EXPECT_FALSE(pane->statusTimer()->isActive());

    // Refused (a low battery): the switch shows the state as it is.
    refuseStart = true;
    // The click flips the switch before the agent answers. As the awake state stays off, the pane
    // has to put the switch back.
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_FALSE(pane->activeToggle()->isChecked());
}

TEST_F(Panes, WithoutAnAgentTheActiveSwitchDoesNothing) {
    // Has to come before show(), which decides whether the pane gets its actions.
    withAgent = false;
    auto pane = show<AwakePane>();
    QTest::mouseClick(pane->activeToggle(), Qt::LeftButton);
    EXPECT_FALSE(pane->activeToggle()->isChecked());
    EXPECT_FALSE(awake.active());
}

TEST_F(Panes, TheStatusLineCountsDownOnItsOwn) {
    auto pane = show<AwakePane>();
    // Started elsewhere (the menu): the line appears.
    awake.setUntil(clock.in(61 * 60));
    awake.setActive(true);
    EXPECT_TRUE(pane->activeToggle()->isChecked());
    EXPECT_EQ(pane->statusLine()->text(), QStringLiteral("1시간 1분 남음"));
    EXPECT_EQ(pane->statusTimer()->interval(), 1000);
    // The fake clock moves only when told to, while the pane's timer runs in real time. 61 - 2
    // leaves 59 minutes, which the next tick should pick up.
    clock.advance(2 * 60);
    // Nothing else changes: the line's own timer brings it up to date.
    EXPECT_TRUE(
        eventually([&] { return pane->statusLine()->text() == QStringLiteral("59분 남음"); }));

    // A closed window counts nothing down, and shows the time as it is when it opens again.
    pane->hide();
    EXPECT_FALSE(pane->statusTimer()->isActive());
    clock.advance(10 * 60);
    pane->show();
    // Checked without waiting, so the text must be refreshed by showing the pane and not by the
    // first tick: 59 - 10 = 49.
    EXPECT_EQ(pane->statusLine()->text(), QStringLiteral("49분 남음"));
    EXPECT_TRUE(pane->statusTimer()->isActive());
}

TEST_F(Panes, TheKeepAwakeFieldHandsOnWhatItRecords) {
    auto pane = show<AwakePane>();
    QTest::mouseClick(pane->shortcutField()->clearButton(), Qt::LeftButton);
    // "none" is the cleared shortcut, and the 0 marks the awake key as opposed to the lock key.
    EXPECT_EQ(calls, QStringList{"applyShortcut none 0"});
    // The recorded action changes no preference, so the new key is set by hand to see the field
    // follow it.
    prefs.setAwakeKey(Shortcut{96, 0});
    EXPECT_EQ(pane->shortcutField()->value(), (Shortcut{96, 0}));
}

TEST_F(Panes, WithoutGlobalHotKeysEachShortcutRowGivesTheCommandToBind) {
    hotKeys = false;
    // Emptied first, so that a text left over from an earlier test cannot pass for a copied
    // command.
    QApplication::clipboard()->clear();
    // Both panes are built here and stay open through the loop, each with the command expected in
    // its shortcut row.
    const struct {
        std::unique_ptr<QWidget> pane;
        QString command;
    } cases[] = {
        {show<LockPane>(), QStringLiteral("brelwick lock --agent")},
        {show<AwakePane>(), QStringLiteral("brelwick awake toggle")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        auto* field = c.pane->findChild<ShortcutField*>();
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->isEnabled());
        auto* command = c.pane->findChild<QLabel*>(QStringLiteral("shortcutCommand"));
        auto* copy = c.pane->findChild<QPushButton*>(QStringLiteral("copyCommand"));
        auto* why = c.pane->findChild<QLabel*>(QStringLiteral("noHotKeysNote"));
        ASSERT_TRUE(command && copy && why);
        EXPECT_EQ(command->text(), c.command);
        EXPECT_EQ(copy->text(), QStringLiteral("복사"));
        EXPECT_EQ(why->text(), QStringLiteral("이 데스크톱에서는 앱이 전역 단축키를 직접 등록할 수 "
                                              "없어요. 데스크톱의 키보드 설정에서 이 명령에 "
                                              "단축키를 지정하세요."));
        EXPECT_TRUE(command->isVisible() && copy->isVisible() && why->isVisible());
        QTest::mouseClick(copy, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), c.command);
    }
    // Copying is handled within the pane; no request reaches the agent.
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u", ").toStdString();
}

TEST_F(Panes, WithGlobalHotKeysTheShortcutRowsStayAsTheyWere) {
    const std::unique_ptr<QWidget> panes[] = {show<LockPane>(), show<AwakePane>()};
    for (const auto& pane : panes) {
        EXPECT_TRUE(pane->findChild<ShortcutField*>()->isEnabled());
        // findChild also finds hidden widgets, so a null result means that the command row was not
        // created at all.
        EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("shortcutCommand")), nullptr);
        EXPECT_EQ(pane->findChild<QPushButton*>(QStringLiteral("copyCommand")), nullptr);
        EXPECT_EQ(pane->findChild<QLabel*>(QStringLiteral("noHotKeysNote")), nullptr);
    }
}

TEST_F(Panes, LockPaneTextsAndChoicesAsWritten) {
    auto pane = show<LockPane>();
    EXPECT_EQ(headers(pane.get()), QStringList{"잠긴 척하기"});
    // The order is part of the contract: an entry's position is the stored corner number, with 0
    // for off.
    EXPECT_EQ(texts(pane->cornerPicker()),
              (QStringList{"사용 안 함", "왼쪽 위", "오른쪽 위", "왼쪽 아래", "오른쪽 아래"}));
    // Here the position is not the stored value; the entry at index 4 stands for 10 minutes.
    EXPECT_EQ(texts(pane->idlePicker()),
              (QStringList{"사용 안 함", "1분 동안 입력 없으면", "3분 동안 입력 없으면",
                           "5분 동안 입력 없으면", "10분 동안 입력 없으면", "15분 동안 입력 없으면",
                           "30분 동안 입력 없으면"}));
    // The fake reader keeps its initial state, so the fingerprint line is the one for a computer
    // without a usable reader. The texts are compared in order.
    EXPECT_EQ(secondaryTexts(pane.get()),
              (QStringList{"메뉴바 아이콘 왼쪽 클릭을 '잠긴 척하기'로 바꾸면 한 번 클릭으로 "
                           "가려져요(깨어 있기 탭).",
                           "자동 잠금을 켜 두면 데스크톱 화면보호기보다 먼저 brelwick 잠금화면이 "
                           "뜨도록 화면을 켜 둬요. 잠긴 동안에도 작업은 계속 돌아갑니다.",
                           "이 컴퓨터에서는 지문을 쓸 수 없어요.",
                           "brelwick은 화면을 가리고 입력을 막아요. 데스크톱 진짜 잠금은 아니라서, "
                           "공용 장소에서 자리를 오래 비울 때는 데스크톱 잠금도 함께 쓰세요."}));
    EXPECT_EQ(pane->changeButton()->text(), QStringLiteral("바꾸기…"));
    EXPECT_TRUE(row<ToggleSwitch>(pane.get(), "지문으로 풀기"));
    EXPECT_TRUE(row<ToggleSwitch>(pane.get(), "데스크톱 잠금화면처럼 보이기"));
    EXPECT_TRUE(row<QPushButton>(pane.get(), "잠금 해제 비밀번호"));
}

TEST_F(Panes, LockPickersStoreAndFollowTheMenu) {
    // Picking index should store stored; setting elsewhere afterwards should show shown. The two
    // numbers differ in each row, so the picker cannot pass by standing still.
    struct Case {
        QComboBox* (LockPane::*picker)() const;
        int (Prefs::*get)() const;
        void (Prefs::*set)(int);
        int index;
        int stored;
        int elsewhere;
        const char* shown;
    };
    const Case cases[] = {
        {&LockPane::idlePicker, &Prefs::idleMinutes, &Prefs::setIdleMinutes, 4, 10, 30,
         "30분 동안 입력 없으면"},
        {&LockPane::idlePicker, &Prefs::idleMinutes, &Prefs::setIdleMinutes, 0, 0, 1,
         "1분 동안 입력 없으면"},
        {&LockPane::cornerPicker, &Prefs::hotCorner, &Prefs::setHotCorner, 0, 0, 4, "오른쪽 아래"},
        {&LockPane::cornerPicker, &Prefs::hotCorner, &Prefs::setHotCorner, 2, 2, 0, "사용 안 함"},
    };
    auto pane = show<LockPane>();
    for (const Case& c : cases) {
        QComboBox* box = (pane.get()->*c.picker)();
        // Sends what a user's pick would send. For the idle picker index 4 becomes 10 minutes,
        // while a corner's index is stored as it is.
        box->activated(c.index);
        EXPECT_EQ((prefs.*c.get)(), c.stored) << c.shown;
        EXPECT_EQ((reread().*c.get)(), c.stored) << c.shown;
        (prefs.*c.set)(c.elsewhere);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.shown));
    }
}

TEST_F(Panes, FingerprintFollowsTheReader) {
    // The preference is on while no reader is available, so the switch has to be greyed out
    // without losing the stored value.
    prefs.setFingerprintUnlock(true);
    biometrics.isAvailable = false;
    auto pane = show<LockPane>();
    ToggleSwitch* sw = pane->fingerprintToggle();
    EXPECT_FALSE(sw->isEnabled());
    EXPECT_TRUE(sw->isChecked()); // the stored value, greyed out
    // A disabled switch ignores the click, so the preference stays on.
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_TRUE(prefs.fingerprintUnlock());
    EXPECT_EQ(pane->fingerprintFooter()->text(),
              QStringLiteral("이 컴퓨터에서는 지문을 쓸 수 없어요."));

    // A finger enrolled meanwhile shows at the next computation of the pane.
    biometrics.isAvailable = true;
    // An unrelated preference is changed just to make the pane compute its state again; the
    // reader's own state is what differs.
    prefs.setDesktopLook(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sw->isEnabled());
    EXPECT_EQ(pane->fingerprintFooter()->text(),
              QStringLiteral("잠긴 척 화면을 누르거나 빈 칸에서 return을 누르면 지문 창이 "
                             "떠요. 센서에 손가락을 대면 풀려요."));
    // The same click that was ignored before now reaches the preference and the file.
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(prefs.fingerprintUnlock());
    EXPECT_FALSE(reread().fingerprintUnlock());
}

TEST_F(Panes, ATriggerThisDesktopDoesNotAllowIsOffWithTheReason) {
    const QString noCorner = QStringLiteral(
        "이 데스크톱은 앱이 화면 모서리를 지켜볼 수 없게 해서 핫 코너를 쓸 수 없어요.");
    const QString noIdle = QStringLiteral("이 데스크톱은 자리 비운 시간을 앱에 알려 주지 않아서 "
                                          "자리 비우면 잠긴 척을 쓸 수 없어요.");
    // All four combinations, to show that each ability affects its own row and leaves the other
    // alone.
    const struct {
        bool idleTime;
        bool hotCorner;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    // Both values are stored before the snapshot and the spy, so anything these see later comes
    // from the panes.
    prefs.setHotCorner(int(HotCorner::topRight));
    prefs.setIdleMinutes(5);
    QFile file(dir.file(QStringLiteral("defaults.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    QSignalSpy changes(&prefs, &Prefs::changed);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "idle " << c.idleTime << ", corner " << c.hotCorner);
        // Set before show(), since each pass builds a new pane for its desktop.
        idleTime = c.idleTime;
        hotCorner = c.hotCorner;
        auto pane = show<LockPane>();
        const struct {
            QComboBox* box;
            bool allowed;
            const char* name;
            QString why;
            QString shown;
        } rows[] = {
            {pane->cornerPicker(), c.hotCorner, "noHotCornerNote", noCorner,
             QStringLiteral("오른쪽 위")},
            {pane->idlePicker(), c.idleTime, "noIdleNote", noIdle,
             QStringLiteral("5분 동안 입력 없으면")},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(r.box->isEnabled(), r.allowed);
            EXPECT_EQ(r.box->currentText(), r.shown); // the stored value, greyed out if off
            auto* why = pane->findChild<QLabel*>(QString::fromLatin1(r.name));
            if (r.allowed) {
                // A trigger that is allowed has no note at all, not a hidden one, and the rest of
                // the checks concern greyed rows.
                EXPECT_EQ(why, nullptr);
                continue;
            }
            ASSERT_NE(why, nullptr);
            EXPECT_EQ(why->text(), r.why);
            EXPECT_TRUE(why->isVisible());
            // The user cannot reach the stored value through the greyed picker.
            QTest::mouseClick(r.box, Qt::LeftButton);
            // On an enabled picker Down would move to the next entry and Home to "사용 안 함", so an
            // unchanged text shows that the keys were ignored.
            QTest::keyClick(r.box, Qt::Key_Down);
            QTest::keyClick(r.box, Qt::Key_Home);
            EXPECT_EQ(r.box->currentText(), r.shown);
        }
        QStringList lines = secondaryTexts(pane.get());
        // removeAll returns how many entries it took out, so this also catches a reason shown
        // twice.
        EXPECT_EQ(lines.removeAll(noCorner), c.hotCorner ? 0 : 1);
        EXPECT_EQ(lines.removeAll(noIdle), c.idleTime ? 0 : 1);
    }
    // Checked once after all four panes, so it covers showing them as well as the clicks and keys
    // sent to them.
    EXPECT_TRUE(changes.isEmpty());
    file.seek(0);
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(reread().hotCorner(), int(HotCorner::topRight));
    EXPECT_EQ(reread().idleMinutes(), 5);
}

TEST_F(Panes, LockPaneActionsReachTheAgentOnlyWhenOneRuns) {
    {
        auto pane = show<LockPane>();
        QTest::mouseClick(pane->changeButton(), Qt::LeftButton);
        QTest::mouseClick(pane->shortcutField()->clearButton(), Qt::LeftButton);
        // The 1 marks the lock key, where the awake pane passes 0.
        EXPECT_EQ(calls, (QStringList{"changePassword", "applyShortcut none 1"}));
        prefs.setLockKey(std::nullopt);
        // The cleared shortcut was only recorded, so the button was still there. Once the
        // preference holds no key, the field has nothing to clear and returns no button.
        EXPECT_FALSE(pane->shortcutField()->clearButton());
    }
    calls.clear();
    withAgent = false;
    // A new pane is needed, since the actions are chosen when a pane is made.
    auto pane = show<LockPane>();
    QTest::mouseClick(pane->changeButton(), Qt::LeftButton);
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
} // namespace brelwick::test
