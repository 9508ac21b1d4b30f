#include "agent/Agent.h"

#include "agent/AgentTexts.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"
#include "platform/Clock.h"
#include "settings/SettingsWindowController.h"

#include <QMainWindow>

namespace brelwick {

void Agent::lockNow() {
    if (!s_.lock.passwords.hasPassword()) {
        promptPassword(true);
        return;
    }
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
