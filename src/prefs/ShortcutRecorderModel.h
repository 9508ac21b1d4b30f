#pragma once

#include "prefs/Shortcut.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace brelwick {

class Prefs;
class RecordingGate;
class Sounds;

/// Turns the next key press of the application into a shortcut. Each shortcut field has
/// a model of its own, kept for the whole process, so a recording outlives its view.
class ShortcutRecorderModel final : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(Shortcut)>;

    /// gate: shared by every recorder of the process. registerHotKeys: makes the agent's
    /// hot keys follow Prefs::recording; may do nothing when no agent runs.
    ShortcutRecorderModel(Prefs& prefs, Sounds& sounds, RecordingGate& gate,
                          std::function<void()> registerHotKeys, QObject* parent = nullptr);
    ~ShortcutRecorderModel() override;

    bool recording() const { return recording_; }
    /// The modifiers held during a recording ("Ctrl+Alt"), empty otherwise.
    QString live() const { return live_; }

    /// Opens a recording: every key-down of the application goes to it until escape (nothing
    /// delivered) or a usable combination, which deliver receives one event-loop turn after
    /// the recording has closed. Unusable keys beep and keep it open.
    void start(Deliver deliver);
    /// Ends the recording without a result.
    void stop();

    /// The modifiers in flags as every shortcut names them (Shortcut::modifierNames).
    static QString modifierSigns(Qt::KeyboardModifiers flags);

Q_SIGNALS:
    void recordingChanged(bool);
    void liveChanged(const QString&);

private:
    class Monitor;
    friend class Monitor;

    void setLive(const QString& live);
    /// True when the key-down was consumed.
    bool keyDown(const class QKeyEvent& event);

    Prefs& prefs_;
    Sounds& sounds_;
    RecordingGate& gate_;
    std::function<void()> registerHotKeys_;
    bool recording_ = false;
    QString live_;
    Deliver deliver_;
    std::unique_ptr<Monitor> monitor_;
};

} // namespace brelwick
