/*
 * Passes notifications on to the platform service and turns a recorded lock start into a greeting
 * that goes through the same gated post.
 */
#include "agent/Notifier.h"

#include "agent/AgentTexts.h"
#include "platform/Clock.h"
#include "platform/Notifications.h"
#include "prefs/Prefs.h"

namespace brelwick {

void Notifier::requestAuthorization() {
    n_.requestAuthorization();
}

void Notifier::post(const QString& title, const QString& body) {
    if (!prefs_.notify())
        return;
    n_.post(title, body);
}

void Notifier::welcomeBack() {
    if (!lockStartedAt)
        return;
    const QDateTime start = *lockStartedAt;
    lockStartedAt.reset();
    // Division drops the remainder: 59,999 ms gives 0 and no greeting, 60,000 ms gives 1.
    const qint64 minutes = start.msecsTo(clock_.now()) / 60000;
    if (minutes <= 0)
        return;
    post(AgentTexts::welcomeTitle, AgentTexts::welcomeBody(minutes));
}

} // namespace brelwick
