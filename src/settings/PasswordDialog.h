#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace brelwick {

class Alerts;
class ApplicationServices;
class PasswordStore;

/// One showing of the two-field password dialog.
class PasswordEntry {
public:
    struct Answer {
        QString password;
        QString again;
    };
    virtual ~PasswordEntry() = default;
    /// Shows a fresh, empty dialog and waits; nothing when the user cancels.
    virtual std::optional<Answer> ask(bool initial) = 0;
};

/// A password the dialog accepts: four or more user-perceived characters in the first
/// field, and the second equal to it up to canonical equivalence.
bool acceptablePassword(const QString& password, const QString& again);

/// Sets or changes the unlock password, asking again after a refusal or a failed save.
/// While locked() answers true (the lock is up) nothing opens, and a dialog or alert the
/// lock ended counts as cancelled with nothing stored and nothing more done.
/// Returns false when the program is ending (initial mode, cancelled, still no password)
/// or when the lock ended the dialog.
bool promptPassword(bool initial, PasswordEntry& entry, Alerts& alerts, const PasswordStore& store,
                    ApplicationServices& app, const std::function<bool()>& locked = {});

} // namespace brelwick
