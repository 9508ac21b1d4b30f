#pragma once

#include "prefs/Prefs.h"
#include "settings/PaneServices.h"
#include "settings/ShortcutField.h"
#include "settings/ToggleSwitch.h"

#include <QComboBox>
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

} // namespace brelwick::PaneControls
