/*
 * Records one key combination by filtering the application's key events while a recording is open.
 * start opens the shared gate, marks the preferences, has the hot keys registered anew and
 * installs the Monitor. The Monitor sends modifier changes to setLive and other presses to
 * keyDown, which ends the recording through stop on escape or a usable combination.
 */
#include "prefs/ShortcutRecorderModel.h"

#include "platform/KeyCodeMap.h"
#include "platform/Sounds.h"
#include "prefs/Prefs.h"
#include "prefs/RecordingGate.h"
#include "prefs/Shortcut.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace brelwick {

namespace {

// Keys that only change the modifier state: they update the live signs and never beep.
Qt::KeyboardModifiers modifierOfKey(int key) {
    // Caps Lock, AltGr and others that isModifierKey accepts have no flag here, so they leave the
    // reported flags unchanged.
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return {};
    }
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

/// Sees every key event of the application before any window does.
class ShortcutRecorderModel::Monitor final : public QObject {
public:
    // The filter is active exactly as long as this object lives, so resetting monitor_ is what
    // ends the watching.
    explicit Monitor(ShortcutRecorderModel& model) : model_(model) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Monitor() override {
        // The application object may already be gone at shutdown.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claimed, so that no menu shortcut fires; the key-down follows.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isModifierKey(key->key())) {
                Qt::KeyboardModifiers flags = key->modifiers();
                const Qt::KeyboardModifiers own = modifierOfKey(key->key());
                // The event's flags may not reflect the key itself, so its own bit is forced:
                // pressing Shift with Ctrl held gives both, and releasing Ctrl then leaves Shift.
                flags = event->type() == QEvent::KeyPress ? flags | own : flags & ~own;
                model_.setLive(modifierSigns(flags));
                return false;
            }
            if (event->type() == QEvent::KeyRelease)
                return false;
            return model_.keyDown(*key);
        }
        default:
            return false;
        }
    }

private:
    ShortcutRecorderModel& model_;
};

ShortcutRecorderModel::ShortcutRecorderModel(Prefs& prefs, Sounds& sounds, RecordingGate& gate,
                                             std::function<void()> registerHotKeys, QObject* parent)
    : QObject(parent), prefs_(prefs), sounds_(sounds), gate_(gate),
      registerHotKeys_(std::move(registerHotKeys)) {}

ShortcutRecorderModel::~ShortcutRecorderModel() {
    // The filter goes first, so no key reaches a model being destroyed. Unlike stop, this emits no
    // signals.
    monitor_.reset();
    if (recording_)
        gate_.close();
}

QString ShortcutRecorderModel::modifierSigns(Qt::KeyboardModifiers flags) {
    return Shortcut::joinKeys(Shortcut::modifierNames(KeyCodeMap::modsFromQt(flags)));
}

void ShortcutRecorderModel::start(Deliver deliver) {
    // Ends a recording already running here, so each gate_.open keeps its matching close and the
    // earlier receiver is dropped.
    stop();
    deliver_ = std::move(deliver);
    recording_ = true;
    gate_.open();
    Q_EMIT recordingChanged(true);
    prefs_.setRecording(true);
    if (registerHotKeys_)
        registerHotKeys_();
    setLive({});
    // Installed last, once the state that keyDown and stop rely on is complete.
    monitor_ = std::make_unique<Monitor>(*this);
}

void ShortcutRecorderModel::stop() {
    // When called through keyDown, this destroys the Monitor whose eventFilter is still running,
    // so that filter must not use its members after keyDown returns.
    monitor_.reset();
    setLive({});
    if (!recording_)
        return;
    recording_ = false;
    gate_.close();
    deliver_ = {};
    Q_EMIT recordingChanged(false);
    // Another recorder may still hold the gate open, in which case the preference stays true.
    prefs_.setRecording(gate_.isOpen());
    if (registerHotKeys_)
        registerHotKeys_();
}

void ShortcutRecorderModel::setLive(const QString& live) {
    if (live_ == live)
        return;
    live_ = live;
    Q_EMIT liveChanged(live_);
}

bool ShortcutRecorderModel::keyDown(const QKeyEvent& event) {
    // Tested before fromEvent, so escape cancels even with modifiers held.
    if (event.key() == Qt::Key_Escape) {
        stop();
        return true;
    }
    const std::optional<Shortcut> shortcut = Shortcut::fromEvent(event);
    if (!shortcut) {
        sounds_.beep();
        return true;
    }
    // Moved out first, because stop clears deliver_.
    Deliver deliver = std::move(deliver_);
    stop();
    if (deliver)
        QMetaObject::invokeMethod(
            this, [deliver = std::move(deliver), s = *shortcut] { deliver(s); },
            Qt::QueuedConnection);
    return true;
}

} // namespace brelwick
