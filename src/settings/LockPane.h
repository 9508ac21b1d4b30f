#pragma once

#include "settings/PaneServices.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;

namespace brelwick {

class PaneForm;
class ShortcutField;
class ToggleSwitch;

/// The fake-lock tab: when and how the lock comes up. Like the other panes it holds no state
/// of its own and writes only when the user acts on a control.
class LockPane final : public QWidget {
    Q_OBJECT
public:
    /// The idle choices after "off", in minutes.
    static constexpr std::array<int, 6> idleChoices{1, 3, 5, 10, 15, 30};

    explicit LockPane(PaneServices services, QWidget* parent = nullptr);

    ShortcutField* shortcutField() const { return shortcut_; }
    QComboBox* cornerPicker() const { return corner_; }
    QComboBox* idlePicker() const { return idle_; }
    QPushButton* changeButton() const { return change_; }
    ToggleSwitch* fingerprintToggle() const { return fingerprintUnlock_; }
    ToggleSwitch* desktopLookToggle() const { return desktopLook_; }
    QLabel* fingerprintFooter() const { return fingerprintFooter_; }

private:
    void buildTriggers(PaneForm& form);
    void buildUnlock(PaneForm& form);
    /// Asks the reader afresh and shows its answer; queued after each preference change.
    void showFingerprint();

    PaneServices s_;
    ShortcutField* shortcut_ = nullptr;
    QComboBox* corner_ = nullptr;
    QComboBox* idle_ = nullptr;
    QPushButton* change_ = nullptr;
    ToggleSwitch* fingerprintUnlock_ = nullptr;
    ToggleSwitch* desktopLook_ = nullptr;
    QLabel* fingerprintFooter_ = nullptr;
    bool fingerprintQueued_ = false;
};

} // namespace brelwick
