#pragma once

#include "app/Session.h"
#include "lock/LockController.h"
#include "lock/LockLook.h"
#include "platform/InputGrab.h"

#include <memory>

namespace brelwick {

class Alerts;
class Biometrics;
class Clock;
class DesktopShortcuts;
class FrontmostApp;
class GlobalHotKeys;
class IdleTime;
class LoginItems;
class MailCompose;
class Notifications;
class ObscuredWindows;
class PasswordEntry;
class Pointer;
class PowerAssertions;
class PowerSources;
class Sounds;
class TrayHosts;
class WakeTimer;
class WaylandConnection;
class WebLinks;
class WindowFill;
class LockCover;
class X11Connection;

/// The desktop's services that only the agent uses, beside those the lock shares.
struct AgentDesktop {
    PowerSources& sources;
    Alerts& alerts;
    Sounds& sounds;
    Notifications& notifications;
    WebLinks& links;
    PasswordEntry& passwordEntry;
    IdleTime& idle;
    Pointer& pointer;
    GlobalHotKeys& hotKeys;
    LoginItems& loginItems;
    MailCompose& mail;
    TrayHosts& trays;
    DesktopShortcuts& desktopShortcuts;
    WakeTimer& awakeTimer;
};

/// Every platform service of the session found at start, chosen here and nowhere else.
/// What the session cannot offer gets a null service, and the log says so once, with the
/// session itself. Build it after the QApplication: the X11 services talk to the server
/// from their constructors.
class Desktop {
public:
    /// What the services are for: the preview only draws, and leaves the log alone.
    enum class Use { Preview, Lock, Agent };

    Desktop(SessionKind session, Use use);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    LockServices forLock(const PasswordStore& passwords, const Prefs& prefs, const LockLook& look);
    InputGrab& input() { return *input_; }
    /// Where the compositor keeps the lock above everything; kind none on X11.
    LockCover& cover() { return *cover_; }
    /// The agent's own services; built for Use::Agent only.
    AgentDesktop& agent() { return *agent_; }

    /// The desktop picture and the account, for the lock's look.
    LookServices look;

private:
    struct AgentParts;

    void buildAgentParts();
    std::unique_ptr<Pointer> pointerFor();
    std::unique_ptr<IdleTime> chooseIdleTime();
    std::unique_ptr<LockCover> chooseCover();
    std::unique_ptr<GlobalHotKeys> chooseHotKeys();
    void unoffered(const QString& service) const;
    void unoffered(const QString& service, const QString& why) const;
    bool onX() const { return x_ != nullptr; }
    bool onWayland() const;
    /// Our own connection to the session's compositor, made on first use; null outside
    /// Wayland or when the compositor does not answer. Its loss is logged once.
    WaylandConnection* wayland();

    SessionKind session_;
    bool quiet_;
    X11Connection* x_ = nullptr;
    WaylandConnection* wayland_ = nullptr;
    bool waylandAsked_ = false;
    std::unique_ptr<ApplicationServices> app_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<FrontmostApp> frontmost_;
    std::unique_ptr<InputGrab> input_;
    std::unique_ptr<ObscuredWindows> obscured_;
    std::unique_ptr<WindowFill> fill_;
    std::unique_ptr<LockCover> cover_;
    std::unique_ptr<Biometrics> biometrics_;
    std::unique_ptr<PowerAssertions> power_;
    std::unique_ptr<AgentParts> parts_;
    std::unique_ptr<AgentDesktop> agent_;
};

} // namespace brelwick
