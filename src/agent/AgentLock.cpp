#include "agent/Agent.h"

#include "agent/AgentTexts.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"
#include "platform/Clock.h"
#include "settings/SettingsWindowController.h"
#include "triggers/LockTriggers.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>

namespace brelwick {

namespace {

/// Ends every dialog, alert and menu of ours as if cancelled. Hidden behind the lock, a
/// modal one would still take the keys typed on it.
void endModalWindows() {
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows << w;
    for (const QPointer<QWidget>& w : std::as_const(windows)) {
        if (!w || !w->isVisible())
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(w.data()))
            dialog->reject();
        else if (w->windowType() == Qt::Popup)
            w->close();
    }
}

} // namespace

bool Agent::hasUsablePassword() const {
    const PasswordStore::RecordState state = s_.lock.passwords.recordState();
    // A record nobody could unlock with is kept aside; the user sets a new password.
    if (state == PasswordStore::RecordState::Damaged)
        s_.lock.passwords.setAsideDamaged();
    return state == PasswordStore::RecordState::Valid;
}

void Agent::lockNow() {
    if (!hasUsablePassword()) {
        promptPassword(true);
        return;
    }
    // An open recording would take every key typed into the password field.
    endRecordings();
    reopenSettingsAfterUnlock_ = settings_ && settings_->window()->isVisible();
    if (settings_)
        settings_->window()->hide();
    // A dialog ended here returns into its caller once this returns, with the lock up.
    endModalWindows();
    Diag::log(AgentTexts::lockLog);
    notifier_.lockStartedAt = s_.lock.clock.now();
    controller_.lock();
    refresh();
}

void Agent::onUnlock() {
    Diag::log(AgentTexts::unlockLog);
    notifier_.welcomeBack();
    if (openSettingsAfterUnlock_) {
        // Asked for during the lock: shown now, as the request would have shown it.
        openSettingsAfterUnlock_ = false;
        reopenSettingsAfterUnlock_ = false;
        openSettings();
    } else if (reopenSettingsAfterUnlock_) {
        reopenSettingsAfterUnlock_ = false;
        if (settings_)
            settings_->showWithoutFocus();
    }
    refresh();
    // The idle time ran on during the lock, as it did before the agent stopped asking.
    if (triggers_)
        QMetaObject::invokeMethod(triggers_, &LockTriggers::idleTick, Qt::QueuedConnection);
}

} // namespace brelwick
