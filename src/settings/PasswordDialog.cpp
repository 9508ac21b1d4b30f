/*
 * Asks for a password through PasswordEntry until one is saved, the user cancels or the lock comes
 * up. Refusals and failed saves show an alert and start another round with a fresh dialog.
 */
#include "settings/PasswordDialog.h"

#include "password/PasswordStore.h"
#include "platform/Alerts.h"
#include "platform/ApplicationServices.h"
#include "settings/SettingsTexts.h"

#include <QTextBoundaryFinder>

namespace brelwick {

namespace {

// Counts grapheme clusters, not UTF-16 units: an emoji stored as two units counts as one, and
// empty text gives 0.
int perceivedLength(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

} // namespace

bool acceptablePassword(const QString& password, const QString& again) {
    if (perceivedLength(password) < 4)
        return false;
    // An "é" typed as one code point equals an "e" followed by a combining accent.
    return password.normalized(QString::NormalizationForm_C) ==
           again.normalized(QString::NormalizationForm_C);
}

bool promptPassword(bool initial, PasswordEntry& entry, Alerts& alerts, const PasswordStore& store,
                    ApplicationServices& app, const std::function<bool()>& locked) {
    const auto lockUp = [&locked] { return locked && locked(); };
    for (;;) {
        // Checked in each round, which also catches a lock that rose during an alert.
        if (lockUp())
            return false;
        app.raiseAndFocus();
        auto answer = entry.ask(initial);
        // Whatever was typed while the lock rose is not the owner's choice.
        if (lockUp())
            return false;
        if (!answer) {
            // Cancelling ends the program only in initial mode with no password stored.
            if (!initial || store.hasPassword())
                return true;
            app.terminate();
            return false;
        }
        if (!acceptablePassword(answer->password, answer->again)) {
            alerts.runModal(SettingsTexts::passwordRefused);
            continue;
        }
        QString error;
        if (store.save(answer->password, &error))
            return true;
        alerts.runModal(SettingsTexts::passwordSaveFailed, error);
    }
}

} // namespace brelwick
