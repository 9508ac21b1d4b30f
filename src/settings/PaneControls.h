#pragma once

#include "prefs/Prefs.h"
#include "settings/PaneForm.h"
#include "settings/PaneServices.h"
#include "settings/SettingsTexts.h"
#include "settings/ShortcutField.h"
#include "settings/ToggleSwitch.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>

namespace brelwick::PaneControls {

// The setters of Prefs announce the new value before they store it: controls follow the
// announced value, never the getter.

/// A switch showing a boolean setting; a click by the user stores the new state.
inline ToggleSwitch* toggle(Prefs& prefs, bool (Prefs::*get)() const, void (Prefs::*set)(bool),
                            void (Prefs::*changed)(bool), QWidget* parent) {
    auto* sw = new ToggleSwitch(parent);
    sw->setChecked((prefs.*get)());
    QObject::connect(sw, &ToggleSwitch::clicked, &prefs,
                     [&prefs, set](bool on) { (prefs.*set)(on); });
    QObject::connect(&prefs, changed, sw, [sw](bool on) {
        const QSignalBlocker quiet(sw);
        sw->setChecked(on);
    });
    return sw;
}

/// A picker over (stored value, shown text) pairs. A stored value is shown as the value it
/// acts as (`actsAs`, when given: a value out of range acts as off), and selects nothing
/// when that is none of the choices. Only the user's choice stores.
inline QComboBox* picker(Prefs& prefs, int (Prefs::*get)() const, void (Prefs::*set)(int),
                         void (Prefs::*changed)(int),
                         const std::vector<std::pair<int, QString>>& choices, QWidget* parent,
                         int (*actsAs)(int) = nullptr) {
    auto* box = new QComboBox(parent);
    for (const auto& [value, text] : choices)
        box->addItem(text, value);
    auto show = [box, actsAs](int value) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(box->findData(actsAs ? actsAs(value) : value));
    };
    show((prefs.*get)());
    QObject::connect(box, &QComboBox::activated, &prefs,
                     [&prefs, set, box](int index) { (prefs.*set)(box->itemData(index).toInt()); });
    QObject::connect(&prefs, changed, box, show);
    return box;
}

/// The field of the lock shortcut (lock) or the keep-awake one; a recorded shortcut goes to
/// the agent, and the field follows the stored one.
inline ShortcutField* shortcut(const PaneServices& s, bool lock) {
    // Only the action goes into the callback: a recording may end after the pane is gone.
    auto apply = s.actions.applyShortcut;
    auto* field = new ShortcutField(
        lock ? s.prefs.lockKey() : s.prefs.awakeKey(),
        [apply, lock](std::optional<Shortcut> value) {
            if (apply)
                apply(value, lock);
        },
        lock ? s.lockRecorder : s.awakeRecorder);
    QObject::connect(&s.prefs, lock ? &Prefs::lockKeyChanged : &Prefs::awakeKeyChanged, field,
                     &ShortcutField::setValue);
    return field;
}

/// The shortcut row where the desktop takes no global hot keys from programs: the field
/// stays, off, and under it come the command to bind in the desktop's keyboard settings,
/// with a button that copies it, and the line saying why.
inline void commandInstead(PaneForm& form, ShortcutField* field, const QString& command) {
    field->setEnabled(false);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(command, row);
    text->setObjectName(QStringLiteral("shortcutCommand"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = text->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    text->setFont(mono);
    auto* copy = new QPushButton(SettingsTexts::copyButton, row);
    copy->setObjectName(QStringLiteral("copyCommand"));
    QObject::connect(copy, &QPushButton::clicked, copy,
                     [command] { QApplication::clipboard()->setText(command); });
    line->addWidget(text, 1);
    line->addWidget(copy);
    form.addRow(SettingsTexts::shortcutCommand, row);
    QLabel* why = PaneForm::secondaryLabel(SettingsTexts::noHotKeysNote);
    why->setObjectName(QStringLiteral("noHotKeysNote"));
    why->setWordWrap(true);
    form.addRow(why);
}

/// A trigger's row where the desktop does not allow it: the control stays, off, showing the
/// stored value untouched, and under it the line saying why (named name, for tests).
inline void offHere(PaneForm& form, QWidget* control, const QString& why, const QString& name) {
    control->setEnabled(false);
    QLabel* line = PaneForm::secondaryLabel(why);
    line->setObjectName(name);
    form.addRow(line);
}

} // namespace brelwick::PaneControls
