#pragma once

#include <QList>
#include <QtGlobal>

namespace brelwick {

/// What a combination the desktop keeps for itself does, as its settings say.
enum class DesktopAction {
    Lock,
    Logout,
    Terminal,
    RunDialog,
    AppMenu,
    Overview,
    SwitchApps,
    SwitchWindows,
    InputSource,
    Screenshot,
    ScreenRecording,
    Workspace,
    MoveToWorkspace,
    ShowDesktop,
    CloseWindow,
    Minimize,
    Maximize,
    Fullscreen,
    WindowMenu,
    Launcher,
    FileManager,
    Notifications,
};

/// One combination in the stored terms: key code and Carbon modifier mask.
struct DesktopShortcut {
    quint32 keyCode = 0;
    quint32 mods = 0;
    DesktopAction action = DesktopAction::Lock;

    friend bool operator==(const DesktopShortcut&, const DesktopShortcut&) = default;
};

/// The key combinations of the running desktop (its lock, terminal, window switching...).
class DesktopShortcuts {
public:
    virtual ~DesktopShortcuts() = default;
    /// The combinations as the desktop's settings hold them now, in the order read;
    /// combinations without a stored key code (Print, media keys) are left out.
    virtual QList<DesktopShortcut> shortcuts() const = 0;
};

} // namespace brelwick
