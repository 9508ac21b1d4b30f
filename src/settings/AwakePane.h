#pragma once

#include "settings/PaneServices.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QSlider;
class QTimer;

namespace brelwick {

class PaneForm;
class ShortcutField;
class ToggleSwitch;

/// The keep-awake tab: switches keep-awake and edits its options. It holds no state of its
/// own: every control shows the stored value and writes only when the user acts on it.
class AwakePane final : public QWidget {
    Q_OBJECT
public:
    /// The default durations the slider selects, in minutes, 0 = until switched off.
    static constexpr std::array<int, 8> scale{15, 30, 60, 120, 180, 300, 480, 0};

    explicit AwakePane(PaneServices services, QWidget* parent = nullptr);

    /// The slider position of a stored duration: off the scale (and 0) is the right end.
    static int position(int minutes);
    /// The duration at a slider value, rounded to the nearest position within the scale.
    static int minutesAt(double value);

    ToggleSwitch* activeToggle() const { return active_; }
    /// Shown only while keep-awake is on.
    QLabel* statusLine() const { return status_; }
    /// Shown while the idle lock keeps the display on.
    QLabel* idleNote() const { return idleNote_; }
    QTimer* statusTimer() const { return statusTimer_; }
    QSlider* durationSlider() const { return slider_; }
    QLabel* durationLabel() const { return duration_; }
    ShortcutField* shortcutField() const { return shortcut_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildStatus(PaneForm& form);
    void buildOptions(PaneForm& form);
    void buildTriggers(PaneForm& form);
    void buildNotifications(PaneForm& form);
    void showActive(bool active);
    void followStatus();
    void showDuration(int minutes);

    PaneServices s_;
    ToggleSwitch* active_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* idleNote_ = nullptr;
    QWidget* idleNoteRow_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* duration_ = nullptr;
    ShortcutField* shortcut_ = nullptr;
};

} // namespace brelwick
