#include "agent/Agent.h"

#include "agent/AgentTexts.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"
#include "platform/Clock.h"
#include "settings/SettingsWindowController.h"

#include <QMainWindow>

namespace brelwick {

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
    Diag::log(AgentTexts::lockLog);
    notifier_.lockStartedAt = s_.lock.clock.now();
    controller_.lock();
    refresh();
}

void Agent::onUnlock() {
    Diag::log(AgentTexts::unlockLog);
    notifier_.welcomeBack();
    if (reopenSettingsAfterUnlock_) {
        reopenSettingsAfterUnlock_ = false;
        if (settings_)
            settings_->orderFront();
    }
    applyActivationPolicy();
    refresh();
}

} // namespace brelwick
