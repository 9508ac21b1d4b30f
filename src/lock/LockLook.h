#pragma once

// Pinned interface: the imagery work fills in the implementation and may add
// helpers and services; the lock controller relies only on what is declared here.

#include <QImage>
#include <QString>
#include <optional>

class QScreen;

namespace brelwick {

class Prefs;

/// Values that only the preview command sets; absent in the agent and the test lock.
struct LookOverrides {
    std::optional<QString> wallpaperOverride;
    std::optional<QString> nameOverride;
    std::optional<QString> timeOverride;
    bool genericAvatar = false;
};

/// Stateless look operations of the lock screen: nothing is cached between calls.
class LockLook {
public:
    explicit LockLook(const Prefs& prefs, LookOverrides overrides = {});
    ~LockLook();

    const LookOverrides& overrides() const { return overrides_; }

    /// The screen's dimmed, aspect-filled desktop picture: size in points x the screen's
    /// device pixel ratio, with that ratio set. Never fails: the gradient when no picture.
    QImage wallpaper(const QScreen* screen) const;
    /// The user's avatar for the 56-point circle. Never fails.
    QImage avatar() const;

private:
    const Prefs& prefs_;
    LookOverrides overrides_;
};

} // namespace brelwick
