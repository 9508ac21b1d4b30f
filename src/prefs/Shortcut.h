#pragma once

// Pinned interface: the implementation lands with the preferences work.

#include <QString>
#include <QStringList>
#include <optional>

class QKeyEvent;

namespace brelwick {

/// A global shortcut: a macOS-style virtual key code (ANSI positions) and a
/// Carbon modifier mask (command 0x100, shift 0x200, option 0x800, control 0x1000).
struct Shortcut {
    quint32 keyCode = 0;
    quint32 mods = 0;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;

    static QString keyName(quint32 keyCode);
    QStringList keys() const;
    QString text() const;
    QString keyEquivalent() const;
    quint32 menuModifiers() const;
    /// The shortcut of a key press, or nothing when it is not usable as one.
    static std::optional<Shortcut> fromEvent(const QKeyEvent& event);
};

} // namespace brelwick
