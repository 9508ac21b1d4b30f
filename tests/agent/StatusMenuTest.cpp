/*
 * Checks the tray menu and the settings window's menu bar, both as text and by using them.
 * describe() turns a menu into lines, with ShownKeys reading the key text the way the menu would
 * paint it, so whole menus can be compared with a list. State is set through prefs, the clock and
 * the agent before a menu is filled, since the lines show the moment of filling. The remaining
 * tests trigger items or press keys and look at prefs, the awake state, the clipboard or the
 * windows.
 */
#include "AgentFixture.h"
#include "agent/KeyTextMenu.h"
#include "agent/StatusIcon.h"
#include "settings/SettingsWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

namespace brelwick::test {
namespace {

/// The combination of an item as its menu writes it, after the tab.
struct ShownKeys : KeyTextMenu {
    // A menu of another class gives a marker text instead of keys, so a plain QMenu in the wrong
    // place shows up in the compared lines.
    static QString of(const QMenu& menu, const QAction* action) {
        const auto* ours = qobject_cast<const KeyTextMenu*>(&menu);
        if (!ours)
            return QStringLiteral("(not a KeyTextMenu)");
        // initStyleOption() is protected. Naming it through ShownKeys gives the access, and the
        // resulting member pointer can be called on a KeyTextMenu that is not a ShownKeys.
        QStyleOptionMenuItem option;
        (ours->*(&ShownKeys::initStyleOption))(&option, action);
        // The text is the title, a tab, then the keys; without a tab the result is empty.
        return option.text.section(u'\t', 1);
    }
};

/// One line per item: title, then "[x]" when checked and the shortcut as shown, if any;
/// sections as "# title", separators as "--", submenus indented.
QStringList describe(const QMenu& menu, const QString& indent = {}) {
    QStringList lines;
    for (const QAction* a : menu.actions()) {
        // A section is a separator that carries a title, so the title decides between "# title"
        // and "--".
        if (a->isSeparator()) {
            lines << indent + (a->text().isEmpty() ? QStringLiteral("--")
                                                   : QStringLiteral("# ") + a->text());
            continue;
        }
        QString line = indent + a->text();
        if (a->isChecked())
            line += QStringLiteral(" [x]");
        // Whether keys are listed depends on the action, but their wording comes from the menu. An
        // action with a shortcut that the menu does not write would read " <>".
        if (!a->shortcut().isEmpty())
            line += QStringLiteral(" <") + ShownKeys::of(menu, a) + QLatin1Char('>');
        lines << line;
        // A submenu follows its own item, two spaces deeper at each level.
        if (a->menu())
            lines << describe(*a->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

class StatusMenuTest : public AgentFixture {
protected:
    QStringList statusMenu() {
        // A new menu for each call, and a KeyTextMenu because describe() asks it for the key
        // texts.
        KeyTextMenu menu;
        agent->fillStatusMenu(menu);
        return describe(menu);
    }
};

TEST_F(StatusMenuTest, AwakeForFiveHoursAMinuteOnWithIdleAndLockKey) {
    prefs.setLockKey(Shortcut{37, Shortcut::controlKey | Shortcut::optionKey});
    // With no shortcut the keep-awake line must end after its title and state, without angle
    // brackets.
    prefs.setAwakeKey(std::nullopt);
    prefs.setIdleMinutes(5);
    launched();
    agent->awakeFor(300);
    // 300 minutes less 60 seconds leaves 299 minutes, shown as 4 hours 59 minutes. The check mark
    // stays on the 5 hours that were chosen, whatever time is left.
    clock.advance(60);
    const QStringList expected{
        QStringLiteral("# 잠긴 척"),
        QStringLiteral("잠긴 척하기 <Ctrl+Alt+L>"),
        QStringLiteral("자리 비우면 잠긴 척 · 5분"),
        QStringLiteral("  사용 안 함"),
        QStringLiteral("  1분 동안 입력 없으면"),
        QStringLiteral("  3분 동안 입력 없으면"),
        QStringLiteral("  5분 동안 입력 없으면 [x]"),
        QStringLiteral("  10분 동안 입력 없으면"),
        QStringLiteral("  15분 동안 입력 없으면"),
        QStringLiteral("  30분 동안 입력 없으면"),
        QStringLiteral("--"),
        QStringLiteral("# 깨어 있기"),
        QStringLiteral("깨어 있기 · 4시간 59분 남음 [x]"),
        QStringLiteral("얼마나 깨어 있을까요"),
        QStringLiteral("  15분 동안"),
        QStringLiteral("  30분 동안"),
        QStringLiteral("  1시간 동안"),
        QStringLiteral("  2시간 동안"),
        QStringLiteral("  5시간 동안 [x]"),
        QStringLiteral("  계속"),
        QStringLiteral("--"),
        QStringLiteral("설정… <Ctrl+,>"),
        QStringLiteral("문제 알리기…"),
        QStringLiteral("--"),
        QStringLiteral("brelwick 종료 <Ctrl+Q>"),
    };
    EXPECT_EQ(statusMenu(), expected);
}

TEST_F(StatusMenuTest, OffShowsNoDurationCheckedWhateverWasChosen) {
    prefs.setIdleMinutes(0);
    launched();
    agent->awakeFor(30);
    agent->stopAwake(false);
    const QStringList menu = statusMenu();
    // contains() compares whole lines, so these also show what is absent: no remaining time after
    // the title and no "[x]" after the 30 minutes chosen earlier.
    EXPECT_TRUE(menu.contains(QStringLiteral("깨어 있기 (잠자기 방지) <Ctrl+Super+K>")));
    EXPECT_TRUE(menu.contains(QStringLiteral("  30분 동안")));
    EXPECT_TRUE(menu.contains(QStringLiteral("자리 비우면 잠긴 척")));
    EXPECT_TRUE(menu.contains(QStringLiteral("  사용 안 함 [x]")));
}

TEST_F(StatusMenuTest, AnIdleTimeBelowOneMinuteShowsAsOff) {
    prefs.setIdleMinutes(-5);
    launched();
    const QStringList menu = statusMenu();
    // The title has no minutes after it, just as for a stored 0.
    EXPECT_TRUE(menu.contains(QStringLiteral("자리 비우면 잠긴 척")))
        << menu.join('\n').toStdString();
    EXPECT_TRUE(menu.contains(QStringLiteral("  사용 안 함 [x]")));
    EXPECT_EQ(prefs.idleMinutes(), -5) << "showing is not storing";
}

// Where Qt would write "Meta+Ctrl+K", the tray menu writes what the panes and the report do.
TEST_F(StatusMenuTest, TheTrayMenuWritesKeysAsEveryOtherPlaceDoes) {
    launched();
    ASSERT_TRUE(agent->statusIcon());
    QMenu* menu = agent->statusIcon()->menu();
    // Stands in for the user opening the tray menu, so that its items are up to date when they are
    // read.
    Q_EMIT menu->aboutToShow();
    QStringList shown;
    for (const QAction* a : menu->actions())
        if (!a->shortcut().isEmpty())
            shown << ShownKeys::of(*menu, a);
    EXPECT_EQ(shown, (QStringList{prefs.lockKey()->text(), prefs.awakeKey()->text(),
                                  QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+Q")}));
    // A fixed text as well, because the comparison above would still pass if the menu and text()
    // were wrong in the same way.
    EXPECT_EQ(shown.first(), QStringLiteral("Ctrl+Super+L"));
}

TEST(KeyTextMenuKeys, KeysNoShortcutIsRecordedWithKeepQtsNameAmongOurModifiers) {
    // Qt's META is written as Super and comes after Ctrl. For keys such as Return or Home the name
    // is the one Qt uses, and just the modifiers follow our spelling.
    EXPECT_EQ(KeyTextMenu::keyText(Qt::META | Qt::CTRL | Qt::Key_L),
              QStringLiteral("Ctrl+Super+L"));
    EXPECT_EQ(KeyTextMenu::keyText(Qt::CTRL | Qt::Key_Return), QStringLiteral("Ctrl+Return"));
    EXPECT_EQ(KeyTextMenu::keyText(Qt::ALT | Qt::Key_Home), QStringLiteral("Alt+Home"));
    EXPECT_EQ(KeyTextMenu::keyText(Qt::SHIFT | Qt::Key_Print), QStringLiteral("Shift+Print"));
}

TEST_F(StatusMenuTest, ShortcutsNamedByMoreThanOneCharacterShowNoKey) {
    prefs.setLockKey(Shortcut{96, Shortcut::cmdKey}); // F5
    launched();
    // The bare title has to match a whole line. describe() adds brackets for any action with a
    // shortcut, so this item must carry none at all.
    EXPECT_TRUE(statusMenu().contains(QStringLiteral("잠긴 척하기")));
}

// Arrows, return and tab are named by signs; the items carry the keys, which fire them.
TEST_F(StatusMenuTest, ItemsOnArrowReturnAndTabFireOnThoseKeys) {
    // Launched with false, the settings window is there without a call to openSettings().
    launched(false);
    QMainWindow* window = agent->settings()->window();
    // Key presses reach menu shortcuts only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const std::pair<quint32, Qt::Key> cases[] = {
        {36, Qt::Key_Return}, {48, Qt::Key_Tab},   {123, Qt::Key_Left},
        {124, Qt::Key_Right}, {125, Qt::Key_Down}, {126, Qt::Key_Up},
    };
    for (const auto& [code, key] : cases) {
        prefs.setAwakeKey(Shortcut{code, Shortcut::controlKey | Shortcut::optionKey});
        // Comes after the pref is set, so that it registers the new combination.
        agent->registerHotKeys();
        // For code 123 this is Ctrl+Alt+Left, in Qt's portable spelling.
        const QKeySequence expected(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, key));
        const QString shown =
            QStringLiteral(" <") + expected.toString(QKeySequence::PortableText) + QLatin1Char('>');
        const QStringList menu = statusMenu();
        // The first filter accepts the title with or without a remaining time, as keep-awake may
        // be on or off here. It also lets the section heading through, which the second filter
        // drops because it has no keys.
        EXPECT_TRUE(menu.filter(QStringLiteral("깨어 있기")).filter(shown).size() == 1)
            << code << menu.join('\n').toStdString();
        // The item toggles, so each press turns the state left by the previous round around; a
        // fixed expected value would fail in every other round.
        const bool before = awake.active();
        QTest::keyClick(window, key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_NE(awake.active(), before) << "the main menu's item did not fire on " << code;
    }
}

// The edit commands go to the field with the keyboard in the settings window.
TEST_F(StatusMenuTest, EditMenuActsOnTheFieldWithTheKeyboard) {
    launched(false);
    QMainWindow* window = agent->settings()->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The pane owns the field, so it is not deleted here.
    auto* field = new QLineEdit(agent->settings()->pane());
    field->show();
    field->setFocus();
    // Focus may arrive some events later, and the edit commands go to whichever widget holds it.
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == field; }));
    QMenu* edit = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (top->text() == QStringLiteral("편집"))
            edit = top->menu();
    ASSERT_TRUE(edit);
    // Returns as soon as the item has been triggered, so reaching the end means that no title
    // matched. That is recorded as a failure without leaving the test.
    const auto run = [&](const QString& title) {
        for (QAction* a : edit->actions())
            if (a->text() == title)
                return a->trigger();
        ADD_FAILURE() << "no item " << title.toStdString();
    };
    // Emptied so that text from an earlier test cannot pass for the copied one.
    QGuiApplication::clipboard()->clear();
    field->setText(QStringLiteral("잠긴 척"));
    run(QStringLiteral("전체 선택"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("잠긴 척"));
    run(QStringLiteral("복사하기"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("잠긴 척"));
    // Copying leaves the selection in place, so cutting removes the whole text.
    run(QStringLiteral("오려두기"));
    EXPECT_EQ(field->text(), QString());
    run(QStringLiteral("붙여넣기"));
    run(QStringLiteral("붙여넣기"));
    EXPECT_EQ(field->text(), QStringLiteral("잠긴 척잠긴 척"));
    // Two pastes were made, and undo takes back the second alone.
    run(QStringLiteral("실행 취소"));
    EXPECT_EQ(field->text(), QStringLiteral("잠긴 척"));
}

// A desktop that tells no program how long it has been idle: the choice stays as stored but
// cannot be picked, and says why.
TEST_F(StatusMenuTest, TheIdleChoiceIsOutOfReachWhereTheDesktopTellsNoIdleTime) {
    prefs.setIdleMinutes(5);
    idle.available = false;
    launched();
    QMenu menu;
    agent->fillStatusMenu(menu);
    QAction* item = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == QStringLiteral("자리 비우면 잠긴 척 · 5분"))
            item = a;
    // The item keeps its submenu, with the stored 5 minutes in its title, and is disabled as a
    // whole.
    ASSERT_TRUE(item && item->menu());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->toolTip(),
              QStringLiteral("이 데스크톱은 자리 비운 시간을 앱에 알려 주지 않아서 "
                             "자리 비우면 잠긴 척을 쓸 수 없어요."));
    // A QMenu hides the tips of its items by default, so the reason would not be seen unless
    // filling the menu turned them on.
    EXPECT_TRUE(menu.toolTipsVisible());
}

TEST_F(StatusMenuTest, ItemsAct) {
    prefs.setIdleMinutes(0);
    launched();
    QMenu menu;
    agent->fillStatusMenu(menu);
    // Searches the top level first, then the submenus in the order they were met, and gives null
    // when no title matches.
    const auto find = [&](const QString& text) -> QAction* {
        QList<QAction*> all = menu.actions();
        // Counts by index because the list grows inside the loop; iterators would not survive the
        // appending.
        for (int i = 0; i < all.size(); ++i) {
            if (all[i]->text() == text)
                return all[i];
            if (all[i]->menu())
                all << all[i]->menu()->actions();
        }
        return nullptr;
    };
    find(QStringLiteral("10분 동안 입력 없으면"))->trigger();
    EXPECT_EQ(prefs.idleMinutes(), 10);
    // The choice must reach the store as well, not just the value held by prefs.
    EXPECT_EQ(store.objectForKey(QStringLiteral("idleMinutes")).toInt(), 10);
    find(QStringLiteral("2시간 동안"))->trigger();
    // Two hours are kept as 120 minutes.
    EXPECT_EQ(awake.chosen, 120);
    find(QStringLiteral("설정…"))->trigger();
    ASSERT_TRUE(agent->settings());
    EXPECT_TRUE(agent->settings()->window()->isVisible());
}

TEST_F(StatusMenuTest, MainMenuIsTheSettingsWindowsMenuBar) {
    // Set before the launch, so the menu bar must show Ctrl+Alt+L for locking while keep-awake
    // still shows its default.
    prefs.setLockKey(Shortcut{37, Shortcut::controlKey | Shortcut::optionKey});
    launched(false);
    // Each top menu gives its title, then its items indented below. The key texts prove that these
    // menus are KeyTextMenus too, as another class would give the marker text.
    QStringList lines;
    for (QAction* top : agent->settings()->window()->menuBar()->actions())
        lines << top->text() << describe(*top->menu(), QStringLiteral("  "));
    const QStringList expected{
        QStringLiteral("brelwick"),
        QStringLiteral("  brelwick에 관하여"),
        QStringLiteral("  --"),
        QStringLiteral("  설정… <Ctrl+,>"),
        QStringLiteral("  --"),
        QStringLiteral("  잠긴 척하기 <Ctrl+Alt+L>"),
        QStringLiteral("  깨어 있기 켜기/끄기 <Ctrl+Super+K>"),
        QStringLiteral("  --"),
        QStringLiteral("  brelwick 가리기 <Ctrl+H>"),
        QStringLiteral("  brelwick 종료 <Ctrl+Q>"),
        QStringLiteral("편집"),
        QStringLiteral("  실행 취소 <Ctrl+Z>"),
        QStringLiteral("  --"),
        QStringLiteral("  오려두기 <Ctrl+X>"),
        QStringLiteral("  복사하기 <Ctrl+C>"),
        QStringLiteral("  붙여넣기 <Ctrl+V>"),
        QStringLiteral("  전체 선택 <Ctrl+A>"),
        QStringLiteral("윈도우"),
        QStringLiteral("  최소화 <Ctrl+M>"),
        QStringLiteral("  닫기 <Ctrl+W>"),
        QStringLiteral("도움말"),
        QStringLiteral("  brelwick 웹사이트"),
        QStringLiteral("  문제 알리기…"),
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace brelwick::test
