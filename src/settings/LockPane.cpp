/*
 * Builds the form for what brings the lock up and what releases it, with controls bound to the
 * preferences through PaneControls. The order of the calls is the order on screen, since PaneForm
 * adds rows and footers to the section begun last. The fingerprint switch and its footer depend on
 * the reader as well as on a preference, so showFingerprint() can run once buildUnlock() has made
 * both, and runs again on a later turn of the event loop after preferences change.
 */
#include "settings/LockPane.h"

#include "platform/Biometrics.h"
#include "prefs/Prefs.h"
#include "settings/PaneControls.h"
#include "settings/PaneForm.h"
#include "settings/PaneHeader.h"
#include "settings/SettingsTexts.h"
#include "settings/ShortcutField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brelwick {

LockPane::LockPane(PaneServices services, QWidget* parent)
    : QWidget(parent), s_(std::move(services)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* form = new PaneForm(this);
    column->addWidget(form);
    buildTriggers(*form);
    buildUnlock(*form);

    form->beginSection();
    QLabel* note = PaneForm::secondaryLabel(SettingsTexts::lockNote);
    note->setObjectName(QStringLiteral("lockNote"));
    form->addRow(note);
    if (!s_.desktop.coverNote.isEmpty()) {
        QLabel* cover = PaneForm::secondaryLabel(s_.desktop.coverNote);
        cover->setObjectName(QStringLiteral("coverNote"));
        form->addRow(cover);
    }

    showFingerprint();
    // The reader's state is no preference: it is asked again whenever the pane would be
    // computed anew, once per turn however many settings changed in it.
    connect(&s_.prefs, &Prefs::changed, this, [this] {
        // Three changes in one turn make one call: the first sets the flag and the other two
        // return here.
        if (fingerprintQueued_)
            return;
        fingerprintQueued_ = true;
        // With the pane as context object, a call still waiting when the pane is destroyed is
        // dropped.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before asking, so a change announced while showFingerprint() runs queues
                // another round instead of being lost.
                fingerprintQueued_ = false;
                showFingerprint();
            },
            Qt::QueuedConnection);
    });
}

void LockPane::buildTriggers(PaneForm& form) {
    form.beginSection(new PaneHeader(SettingsTexts::lockHeader, QStringLiteral("lock.fill"),
                                     QColor(0x58, 0x56, 0xd6)));
    // The second argument selects the lock shortcut: its stored key, its recorder and its change
    // signal.
    shortcut_ = PaneControls::shortcut(s_, true);
    form.addRow(SettingsTexts::keyboardShortcut, shortcut_);
    if (!s_.desktop.hotKeys)
        PaneControls::commandInstead(form, shortcut_, SettingsTexts::lockCommand);

    // A stored number that hotCornerFrom() does not recognise is shown as off. Showing it writes
    // nothing back, so the stored number stays until the user picks an entry.
    corner_ = PaneControls::picker(s_.prefs, &Prefs::hotCorner, &Prefs::setHotCorner,
                                   &Prefs::hotCornerChanged,
                                   {{int(HotCorner::off), SettingsTexts::off},
                                    {int(HotCorner::topLeft), SettingsTexts::topLeft},
                                    {int(HotCorner::topRight), SettingsTexts::topRight},
                                    {int(HotCorner::bottomLeft), SettingsTexts::bottomLeft},
                                    {int(HotCorner::bottomRight), SettingsTexts::bottomRight}},
                                   nullptr, [](int stored) {
                                       return int(hotCornerFrom(stored).value_or(HotCorner::off));
                                   });
    form.addRow(SettingsTexts::hotCorner, corner_);
    if (!s_.desktop.hotCorner)
        PaneControls::offHere(form, corner_, SettingsTexts::noHotCornerNote,
                              QStringLiteral("noHotCornerNote"));
    // Set before the next beginSection(), or the text would land under the following card.
    form.setFooter(SettingsTexts::lockFooter);

    form.beginSection();
    // Zero minutes is the off entry; with idleChoices the list becomes 0, 1, 3, 5, 10, 15, 30.
    std::vector<std::pair<int, QString>> idle{{0, SettingsTexts::off}};
    for (int minutes : idleChoices)
        idle.emplace_back(minutes, SettingsTexts::idleEntry(minutes));
    // A stored -5 is shown as 0, which is off. A stored 7 passes through unchanged, matches no
    // entry and leaves the picker without a selection.
    idle_ = PaneControls::picker(s_.prefs, &Prefs::idleMinutes, &Prefs::setIdleMinutes,
                                 &Prefs::idleMinutesChanged, idle, nullptr,
                                 [](int stored) { return qMax(0, stored); });
    form.addRow(SettingsTexts::idle, idle_);
    if (!s_.desktop.idleTime)
        PaneControls::offHere(form, idle_, SettingsTexts::noIdleNote, QStringLiteral("noIdleNote"));
    form.setFooter(SettingsTexts::idleFooter);
}

void LockPane::buildUnlock(PaneForm& form) {
    form.beginSection();
    change_ = new QPushButton(SettingsTexts::changeButton);
    form.addRow(SettingsTexts::unlockPassword, change_);
    // The handler holds its own copy of the action, and with an empty one the click does nothing.
    connect(change_, &QPushButton::clicked, this, [change = s_.actions.changePassword] {
        if (change)
            change();
    });

    fingerprintUnlock_ =
        PaneControls::toggle(s_.prefs, &Prefs::fingerprintUnlock, &Prefs::setFingerprintUnlock,
                             &Prefs::fingerprintUnlockChanged, nullptr);
    form.addRow(SettingsTexts::fingerprintUnlock, fingerprintUnlock_);
    desktopLook_ = PaneControls::toggle(s_.prefs, &Prefs::desktopLook, &Prefs::setDesktopLook,
                                        &Prefs::desktopLookChanged, nullptr);
    form.addRow(SettingsTexts::desktopLook, desktopLook_);
    // Empty until showFingerprint() chooses between the two texts.
    fingerprintFooter_ = form.setFooter(QString());
}

void LockPane::showFingerprint() {
    // One question serves the footer and the switch: each asks within the same budget, and
    // the two must not disagree.
    const bool available = s_.biometrics.available();
    // Only the enabled state follows the reader; the switch keeps showing the stored preference,
    // which is left as it is.
    fingerprintUnlock_->setEnabled(available);
    fingerprintFooter_->setText(available ? SettingsTexts::fingerprintFooter
                                          : SettingsTexts::noFingerprintFooter);
}

} // namespace brelwick
