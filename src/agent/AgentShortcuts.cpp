/*
 * Applies changes to the lock and keep-awake shortcuts and puts together what the settings panes
 * work with. A pane reaches the agent through the actions from paneServices(); a new shortcut goes
 * from there to applyShortcut(), is checked against the desktop's own shortcuts, and a refusal
 * ends in showShortcutAlert().
 */
#include "agent/Agent.h"

#include "lock/LockTexts.h"
#include "platform/Alerts.h"
#include "platform/DesktopShortcuts.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IdleTime.h"
#include "platform/LockCover.h"
#include "platform/Pointer.h"
#include "platform/Sounds.h"
#include "prefs/ShortcutConflicts.h"
#include "prefs/ShortcutRecorderModel.h"
#include "settings/PaneServices.h"
#include "settings/SettingsWindowController.h"

#include <QMainWindow>

namespace brelwick {

namespace {

// An empty note means there is nothing to tell: no cover object, or no kind of cover and no detail
// about it. A full-screen cover gets a second line after its usual one.
QString coverNote(const LockCover* cover) {
    if (!cover)
        return {};
    const LockCover::Kind kind = cover->kind();
    if (kind == LockCover::Kind::none)
        return cover->detail().isEmpty() ? QString() : LockTexts::noCoverPane;
    QString note = LockTexts::coverPaneLine(kind, cover->detail());
    if (kind == LockCover::Kind::fullScreen)
        note += QLatin1Char('\n') + LockTexts::fullScreenWeaker;
    return note;
}

} // namespace

// An empty candidate has no keys that could clash, so the desktop's shortcuts are not read for it.
void Agent::applyShortcut(std::optional<Shortcut> candidate, bool lock) {
    // Read at each change: the desktop's settings may have changed since the last one.
    const QList<DesktopShortcut> desktop =
        candidate ? s_.desktopShortcuts.shortcuts() : QList<DesktopShortcut>{};
    const auto refusal = ShortcutConflicts::applyShortcut(s_.prefs, candidate, lock, desktop,
                                                          [this] { return registerHotKeys(); });
    if (refusal)
        showShortcutAlert(refusal->title, refusal->text);
}

void Agent::endRecordings() {
    s_.lockRecorder.stop();
    s_.awakeRecorder.stop();
}

// A sheet needs a visible window to hang on; with the settings hidden or never opened, the alert
// runs as a dialog of its own.
void Agent::showShortcutAlert(const QString& title, const QString& text) {
    s_.sounds.beep();
    if (settings_ && settings_->window()->isVisible())
        alerts_.beginSheet(settings_->window(), title, text);
    else
        alerts_.runModal(title, text);
}

PaneServices Agent::paneServices() {
    // A recording may outlast the pane that opened it, and the agent too: the actions ask
    // whether it is still there when the user acts.
    const QPointer<Agent> self(this);
    // The actions are matched by position, so their order here must follow the order of the
    // members in PaneActions.
    PaneActions actions{
        [self](int minutes) {
            if (self)
                self->startAwake(minutes);
        },
        [self](bool announce) {
            if (self)
                self->stopAwake(announce);
        },
        [self](std::optional<Shortcut> s, bool lock) {
            if (self)
                self->applyShortcut(s, lock);
        },
        [self] {
            if (self)
                self->changePassword();
        },
    };
    // Availability and the cover note are read once, at this call; a pane that should show a later
    // change needs a new PaneServices.
    return PaneServices{s_.prefs,
                        s_.awake,
                        s_.lock.clock,
                        s_.lock.biometrics,
                        s_.lockRecorder,
                        s_.awakeRecorder,
                        std::move(actions),
                        PaneDesktop{s_.hotKeys.isAvailable(), s_.idle.isAvailable(),
                                    s_.pointer.isAvailable(), coverNote(s_.lock.cover)}};
}

} // namespace brelwick
