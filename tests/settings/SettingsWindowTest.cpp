/*
 * Drives the settings window through its controller and checks what a user would see: the selected
 * tab, the pane header, the sizes, and what closing does. A tab can be chosen by enum with
 * select(), by string id with pick(), or by triggering its toolbar action, and the tests compare
 * the controller's selection with the pane or the toolbar. Each test builds its own controller, so
 * no selection carries over between them.
 */
#include "settings/PaneHeader.h"
#include "settings/SettingsWindowController.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace brelwick {
namespace {

QString headerTitle(const SettingsWindowController& c) {
    // Looks the header up afresh on each call, since selecting a tab changes the pane; a pane
    // without a header gives an empty string, which fails the comparison instead of crashing.
    const auto* header = c.pane()->findChild<PaneHeader*>();
    return header ? header->title() : QString();
}

TEST(SettingsWindow, OpensOnTheAwakeTabAtItsSize) {
    SettingsWindowController c;
    EXPECT_EQ(c.window()->windowTitle(), QStringLiteral("brelwick"));
    EXPECT_FALSE(c.window()->isVisible());
    EXPECT_EQ(c.selected(), Tab::awake);
    EXPECT_TRUE(c.toolbarItem(Tab::awake)->isChecked());
    EXPECT_EQ(headerTitle(c), QStringLiteral("깨어 있기 (잠자기 방지)"));
    QStringList labels;
    for (QAction* a : c.toolbar()->actions()) {
        labels << a->text();
        EXPECT_TRUE(a->isCheckable());
        EXPECT_FALSE(a->icon().isNull());
    }
    // Toolbar order is separate from the opening tab: the window starts on the second item.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("일반"), QStringLiteral("깨어 있기"),
                                   QStringLiteral("잠긴 척")}));
}

// The pane has the size; the menu bar the agent installs and the toolbar come on top.
TEST(SettingsWindow, EveryPaneHasItsSizeBelowTheMenuBarAndToolbar) {
    SettingsWindowController c;
    c.window()->menuBar()->addMenu(QStringLiteral("brelwick"))->addAction(QStringLiteral("x"));
    c.showWindow();
    for (const Tab tab : {Tab::awake, Tab::general, Tab::lock}) {
        c.select(tab);
        // Lets pending layout work finish before anything is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(c.pane()->size(), QSize(520, 600)) << rawValue(tab).toStdString();
        EXPECT_EQ(c.window()->width(), 520);
        // With a menu bar of 20 and a toolbar of 50, for example, the window would be 670 high and
        // the pane would start at 70.
        EXPECT_EQ(c.window()->height(),
                  600 + c.window()->menuBar()->height() + c.toolbar()->height());
        EXPECT_EQ(c.pane()->mapTo(c.window(), QPoint(0, 0)).y(),
                  c.window()->menuBar()->height() + c.toolbar()->height());
    }
}

TEST(SettingsWindow, TabsSwapThePaneAndKeepTheFrame) {
    SettingsWindowController c;
    c.showWindow();
    c.window()->move(40, 50);
    const QRect frame = c.window()->geometry();
    const std::pair<QString, const char*> picks[] = {
        {QStringLiteral("lock"), "잠긴 척하기"},
        {QStringLiteral("general"), "일반"},
        {QStringLiteral("nonsense"), "일반"},
        {QStringLiteral("awake"), "깨어 있기 (잠자기 방지)"},
    };
    for (const auto& [id, header] : picks) {
        c.pick(id);
        EXPECT_EQ(headerTitle(c), QString::fromUtf8(header)) << id.toStdString();
        EXPECT_EQ(c.window()->geometry(), frame) << id.toStdString();
        EXPECT_TRUE(c.toolbarItem(c.selected())->isChecked());
    }
    // Goes the other way, from the toolbar action to the controller's selection.
    c.toolbarItem(Tab::lock)->trigger();
    EXPECT_EQ(c.selected(), Tab::lock);
}

TEST(SettingsWindow, CloseHidesAndReportsAndReopensOnTheSameTab) {
    SettingsWindowController c;
    int closes = 0;
    c.onClose = [&] { ++closes; };
    c.showWindow();
    QMainWindow* window = c.window();
    // Differs from the opening tab, so a reset to the default on reopening would be noticed.
    c.select(Tab::general);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closes, 1);
    c.showWindow();
    // Closing only hides the window, so the pointer taken earlier stays valid and the same window
    // comes back.
    EXPECT_EQ(c.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(c.selected(), Tab::general);
}

} // namespace
} // namespace brelwick
