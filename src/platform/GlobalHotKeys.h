#pragma once

#include <QObject>

namespace brelwick {

/// System-wide key combinations, delivered whichever window has the focus.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    /// Another program holds the combination.
    static constexpr int kTaken = -9878;
    /// This keyboard has no key for the stored key code.
    static constexpr int kNoSuchKey = -9879;

    using QObject::QObject;

    /// Registers keyCode (the stored, macOS-style key code) with the Carbon modifier mask
    /// mods under id: 0 when the combination now fires pressed(id), otherwise kTaken,
    /// kNoSuchKey or another negative status, and nothing is left registered for it.
    virtual int registerHotKey(quint32 id, quint32 keyCode, quint32 mods) = 0;
    /// Drops every registration; no press is reported afterwards.
    virtual void unregisterAll() = 0;
    /// False where the session has no global hot keys at all (no X server): every
    /// registration would be refused, whatever the combination.
    virtual bool isAvailable() const { return true; }

Q_SIGNALS:
    /// A registered combination was pressed; always emitted from the event loop.
    void pressed(quint32 id);
    /// The keyboard's layout changed: registrations should be made again.
    void keyboardChanged();
};

/// A desktop without global hot keys: every registration is refused.
class NullGlobalHotKeys final : public GlobalHotKeys {
public:
    using GlobalHotKeys::GlobalHotKeys;
    int registerHotKey(quint32, quint32, quint32) override { return kNoSuchKey; }
    void unregisterAll() override {}
    bool isAvailable() const override { return false; }
};

} // namespace brelwick
