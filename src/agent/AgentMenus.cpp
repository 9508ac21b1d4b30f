/*
 * Fills the status menu and a menu bar from the stored preferences and the current keep-awake
 * state. Titles, ticks and shortcuts are a snapshot taken while filling, so a later change shows
 * only after the menu is filled again. Both menus get their lock and keep-awake keys through
 * menuKey() and lead to the same Agent methods, so an item acts alike in either place. The edit
 * items go to the widget with the focus instead, and the window items act on the settings window
 * if there is one.
 */
#include "agent/Agent.h"

#include "agent/AgentTexts.h"
#include "agent/KeyTextMenu.h"
#include "awake/AwakeState.h"
#include "platform/Alerts.h"
#include "platform/Clock.h"
#include "platform/IdleTime.h"
#include "platform/ModifierMask.h"
#include "prefs/Prefs.h"
#include "settings/SettingsTexts.h"
#include "settings/SettingsWindowController.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace brelwick {

namespace T = AgentTexts;

namespace {

constexpr int kIdleChoices[] = {0, 1, 3, 5, 10, 15, 30};
// Minutes, with 0 for keep-awake without an end; it stands last so that the menu runs from the
// shortest choice to the longest.
constexpr int kDurationChoices[] = {15, 30, 60, 120, 300, 0};

/// The keys whose one-character names are signs: as text they would be a key that types the
/// sign, which no keyboard has.
Qt::Key signKey(quint32 keyCode) {
    // Key_unknown is the answer for a key outside this list, and tells menuKey() to go by the
    // key's text instead.
    switch (keyCode) {
    case 36:
        return Qt::Key_Return;
    case 48:
        return Qt::Key_Tab;
    case 123:
        return Qt::Key_Left;
    case 124:
        return Qt::Key_Right;
    case 125:
        return Qt::Key_Down;
    case 126:
        return Qt::Key_Up;
    default:
        return Qt::Key_unknown;
    }
}

/// The key sequence of a shortcut as a menu shows it: only keys named by one character
/// (arrows, return and tab by their signs).
QKeySequence menuKey(const std::optional<Shortcut>& shortcut) {
    if (!shortcut)
        return {};
    Qt::Key qtKey = signKey(shortcut->keyCode);
    if (qtKey == Qt::Key_unknown) {
        const QString key = shortcut->keyEquivalent();
        const QKeySequence parsed(key);
        // A key without a usable text gets an empty sequence, and the menu item then shows no
        // shortcut. The test comes before parsed[0], which has a key to give only when the
        // sequence is not empty.
        if (key.isEmpty() || parsed.isEmpty())
            return {};
        // Only the bare key is taken from the text; the modifiers come from the shortcut's own
        // mask below.
        qtKey = parsed[0].key();
    }
    if (qtKey == Qt::Key_unknown)
        return {};
    const quint32 m = shortcut->menuModifiers();
    // Command is the Super key here, as for the global hot keys.
    Qt::KeyboardModifiers mods;
    if (m & ModifierMask::menuControl)
        mods |= Qt::ControlModifier;
    if (m & ModifierMask::menuAlt)
        mods |= Qt::AltModifier;
    if (m & ModifierMask::menuShift)
        mods |= Qt::ShiftModifier;
    if (m & ModifierMask::menuSuper)
        mods |= Qt::MetaModifier;
    // Control and Shift in the mask with a key whose text is "l" end up here as Ctrl+Shift+L.
    return QKeySequence(QKeyCombination(mods, qtKey));
}

QAction* checkable(QMenu& menu, const QString& title, int tag, bool on) {
    QAction* a = menu.addAction(title);
    a->setData(tag);
    a->setCheckable(true);
    a->setChecked(on);
    return a;
}

/// Sends an edit command to whichever widget has the keyboard focus.
void toFocus(const char* slot) {
    // The slot is looked up by name at run time, so a misspelt name still compiles. Without a
    // focused widget nothing happens, and a widget that lacks the slot only makes the call fail,
    // with a warning from Qt.
    if (QWidget* w = QApplication::focusWidget())
        QMetaObject::invokeMethod(w, slot);
}

} // namespace

void Agent::fillStatusMenu(QMenu& menu) {
    const Prefs& p = s_.prefs;
    const AwakeState& awake = s_.awake;

    menu.addSection(T::lockSection);
    QAction* lock = menu.addAction(T::lockItem, this, &Agent::lockNow);
    lock->setShortcut(menuKey(p.lockKey()));

    // Below one minute the idle lock is off, whatever number is stored.
    const int idleMinutes = qMax(0, p.idleMinutes());
    QMenu* idle = menu.addMenu(T::idleItem(idleMinutes));
    for (int m : kIdleChoices) {
        // Only an exact match is ticked: a stored 7 puts 7 minutes in the submenu's title but
        // ticks no choice, while a stored -5 has become 0 above and ticks the first one.
        QAction* a = checkable(*idle, T::idleChoice(m), m, idleMinutes == m);
        connect(a, &QAction::triggered, this, [this, m] { setIdle(m); });
    }
    if (!s_.idle.isAvailable()) {
        // As in the settings: the stored choice stays, out of reach, with the reason.
        idle->setEnabled(false);
        // The tooltip belongs to the submenu's entry in the parent menu, and the parent has to be
        // told to show it, as a QMenu hides the tooltips of its actions by default.
        idle->menuAction()->setToolTip(SettingsTexts::noIdleNote);
        menu.setToolTipsVisible(true);
    }
    menu.addSeparator();

    menu.addSection(T::awakeSection);
    QAction* toggle =
        menu.addAction(T::awakeItem(awake.active(), awake.shortStatus(s_.lock.clock.monotonic())));
    toggle->setCheckable(true);
    toggle->setChecked(awake.active());
    toggle->setShortcut(menuKey(p.awakeKey()));
    connect(toggle, &QAction::triggered, this, &Agent::toggleAwake);

    QMenu* duration = menu.addMenu(T::durationMenu);
    for (int d : kDurationChoices) {
        // Asking active() as well keeps the last chosen duration from being ticked while
        // keep-awake is off.
        QAction* a =
            checkable(*duration, T::durationChoice(d), d, awake.active() && awake.chosen == d);
        connect(a, &QAction::triggered, this, [this, d] { awakeFor(d); });
    }
    menu.addSeparator();

    QAction* settings = menu.addAction(T::settingsItem, this, &Agent::openSettings);
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu.addAction(T::reportItem, this, &Agent::reportProblem);
    menu.addSeparator();
    QAction* quitItem = menu.addAction(T::quitItem, this, &Agent::quit);
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void Agent::fillMainMenu(QMenuBar& bar) {
    bar.clear();
    const Prefs& p = s_.prefs;
    auto addMenu = [&bar](const QString& title) {
        auto* menu = new KeyTextMenu(title, &bar);
        bar.addMenu(menu);
        return menu;
    };

    QMenu* app = addMenu(T::appName);
    app->addAction(T::aboutItem, this, [this] {
        alerts_.runModal(T::appName, QCoreApplication::applicationVersion());
    });
    app->addSeparator();
    app->addAction(T::settingsItem, QKeySequence(Qt::CTRL | Qt::Key_Comma), this,
                   &Agent::openSettings);
    app->addSeparator();
    app->addAction(T::lockItem, menuKey(p.lockKey()), this, &Agent::lockNow);
    app->addAction(T::toggleAwakeItem, menuKey(p.awakeKey()), this, &Agent::toggleAwake);
    app->addSeparator();
    // Hiding does the same as the close item further down: it closes the settings window and
    // leaves the agent running. Only the quit item calls quit().
    app->addAction(T::hideItem, QKeySequence(Qt::CTRL | Qt::Key_H), this, [this] {
        if (settings_)
            settings_->window()->close();
    });
    app->addAction(T::quitItem, QKeySequence(Qt::CTRL | Qt::Key_Q), this, &Agent::quit);

    QMenu* edit = addMenu(T::editMenu);
    edit->addAction(T::undoItem, QKeySequence::Undo, [] { toFocus("undo"); });
    edit->addSeparator();
    edit->addAction(T::cutItem, QKeySequence::Cut, [] { toFocus("cut"); });
    edit->addAction(T::copyItem, QKeySequence::Copy, [] { toFocus("copy"); });
    edit->addAction(T::pasteItem, QKeySequence::Paste, [] { toFocus("paste"); });
    edit->addAction(T::selectAllItem, QKeySequence::SelectAll, [] { toFocus("selectAll"); });

    QMenu* window = addMenu(T::windowMenu);
    window->addAction(T::minimizeItem, QKeySequence(Qt::CTRL | Qt::Key_M), this, [this] {
        if (settings_)
            settings_->window()->showMinimized();
    });
    window->addAction(T::closeItem, QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] {
        if (settings_)
            settings_->window()->close();
    });

    QMenu* help = addMenu(T::helpMenu);
    help->addAction(T::websiteItem, this, &Agent::openWebsite);
    help->addAction(T::reportItem, this, &Agent::reportProblem);
}

} // namespace brelwick
