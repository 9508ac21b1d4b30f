#pragma once

#include "prefs/Shortcut.h"

#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace brelwick {

class ShortcutRecorderModel;

/// Shows a shortcut as key caps, records a new one through its model, clears it. It stores
/// nothing: set receives the recorded shortcut, or none when cleared, and the owner shows
/// whatever is stored afterwards through setValue.
class ShortcutField final : public QWidget {
    Q_OBJECT
public:
    using Set = std::function<void(std::optional<Shortcut>)>;

    /// set may run after the field is gone (a recording belongs to the model): it must not
    /// reach into the field or its pane.
    ShortcutField(std::optional<Shortcut> value, Set set, ShortcutRecorderModel& model,
                  QWidget* parent = nullptr);

    std::optional<Shortcut> value() const { return value_; }
    void setValue(std::optional<Shortcut> value);

    /// The orange capsule while recording, else null.
    QPushButton* capsule() const { return capsule_; }
    /// The clear button, present only when a value is set and not recording.
    QToolButton* clearButton() const { return clear_; }
    /// The button that opens a recording, null while recording.
    QPushButton* recordButton() const { return record_; }

private:
    void rebuild();

    std::optional<Shortcut> value_;
    Set set_;
    ShortcutRecorderModel& model_;
    QHBoxLayout* row_;
    QPushButton* capsule_ = nullptr;
    QToolButton* clear_ = nullptr;
    QPushButton* record_ = nullptr;
};

} // namespace brelwick
