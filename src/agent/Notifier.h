#pragma once

#include <QDateTime>
#include <optional>

namespace brelwick {

class Clock;
class Notifications;
class Prefs;

/// The agent's notifications, gated by the notify setting, and the welcome-back greeting.
class Notifier {
public:
    Notifier(Notifications& notifications, const Prefs& prefs, const Clock& clock)
        : n_(notifications), prefs_(prefs), clock_(clock) {}

    void requestAuthorization();
    /// Posts at once unless notify is off.
    void post(const QString& title, const QString& body);
    /// After an unlock: greets for a lock of a minute or more, and forgets the lock's start
    /// either way.
    void welcomeBack();

    /// When the current lock was requested; emptied by the next welcomeBack.
    std::optional<QDateTime> lockStartedAt;

private:
    Notifications& n_;
    const Prefs& prefs_;
    const Clock& clock_;
};

} // namespace brelwick
