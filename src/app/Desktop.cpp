/*
 * Picks backends for the desktop services to suit the session it is given, and owns the chosen
 * objects. The constructor builds what a lock needs, and for Use::Agent buildAgentParts() adds the
 * rest; forLock() then hands out the lock's part together with passwords and preferences. Where a
 * chooser finds no backend, a null object takes its place and unoffered() logs the reason, unless
 * the use is Preview. The choosers share one Wayland connection, which wayland() asks for at most
 * once. The cover is chosen before the missing services are logged, because that list depends on
 * it.
 */
#include "app/Desktop.h"

#include "agent/AgentTexts.h"
#include "app/AppTexts.h"
#include "diag/Diag.h"
#include "drawing/EyeMark.h"
#include "lock/LockTexts.h"
#include "platform/GlobalHotKeys.h"
#include "platform/IdleTime.h"
#include "platform/NullFrontmostApp.h"
#include "platform/NullInputGrab.h"
#include "platform/NullObscuredWindows.h"
#include "platform/NullPointer.h"
#include "platform/NullWindowFill.h"
#include "platform/linux/BootTimer.h"
#include "platform/linux/CanberraSounds.h"
#include "platform/linux/DBusNotifications.h"
#include "platform/linux/DesktopWebLinks.h"
#include "platform/linux/FprintdBiometrics.h"
#include "platform/linux/LayerShellPointer.h"
#include "platform/linux/LinuxAccounts.h"
#include "platform/linux/LinuxApplicationServices.h"
#include "platform/linux/LinuxDesktopShortcuts.h"
#include "platform/linux/LinuxPowerAssertions.h"
#include "platform/linux/LinuxTrayHosts.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/MutterIdleTime.h"
#include "platform/linux/PortalGlobalHotKeys.h"
#include "platform/linux/QtAlerts.h"
#include "platform/linux/QtInputGrab.h"
#include "platform/linux/SysfsPowerSources.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/WaylandConnection.h"
#include "platform/linux/WaylandIdleTime.h"
#include "platform/linux/WaylandLockCover.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11FrontmostApp.h"
#include "platform/linux/X11GlobalHotKeys.h"
#include "platform/linux/X11IdleTime.h"
#include "platform/linux/X11ObscuredWindows.h"
#include "platform/linux/X11Pointer.h"
#include "platform/linux/X11WindowFill.h"
#include "platform/linux/XdgAutostart.h"
#include "platform/linux/XdgEmail.h"
#include "settings/PasswordEntryDialog.h"
#include "triggers/HotKeys.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

namespace brelwick {

namespace {

QString sessionLine(SessionKind session) {
    switch (session) {
    case SessionKind::X11:
        return AppTexts::sessionX11;
    case SessionKind::XWayland:
        return AppTexts::sessionXWayland;
    case SessionKind::Wayland:
        return AppTexts::sessionWayland;
    case SessionKind::Headless:
    case SessionKind::None:
        break;
    }
    return AppTexts::sessionNone(QGuiApplication::platformName());
}

// An X11 service, or the null one when there is no X server to ask.
template <typename Service, typename X11, typename Null> std::unique_ptr<Service> x11Or(bool x) {
    // Both types are built without arguments, which a new service passed here has to allow.
    if (x)
        return std::make_unique<X11>();
    return std::make_unique<Null>();
}

} // namespace

/// The agent's services that do not depend on the session, and those chosen for it.
struct Desktop::AgentParts {
    SysfsPowerSources sources;
    QtAlerts alerts;
    CanberraSounds sounds;
    DBusNotifications notifications{QDBusConnection::sessionBus(), AgentTexts::appName,
                                    EyeMark::iconImage(64, 1.0, QColor(0x1c, 0x1c, 0x1e))};
    DesktopWebLinks links;
    PasswordEntryDialog passwordEntry;
    // Null until buildAgentParts() has run the choosers; the members held by value are built at
    // once with the struct.
    std::unique_ptr<IdleTime> idle;
    std::unique_ptr<Pointer> pointer;
    std::unique_ptr<GlobalHotKeys> hotKeys;
    XdgAutostart loginItems{QCoreApplication::applicationFilePath()};
    XdgEmail mail;
    LinuxTrayHosts trays;
    LinuxDesktopShortcuts desktopShortcuts;
    BootTimer awakeTimer;
};

// x_ stays null outside X11 and XWayland, so a pure Wayland session does not ask for an X
// connection here.
Desktop::Desktop(SessionKind session, Use use)
    : session_(session), quiet_(use == Use::Preview),
      x_(session == SessionKind::X11 || session == SessionKind::XWayland ? X11Connection::get()
                                                                         : nullptr) {
    if (!quiet_)
        Diag::log(sessionLine(session_));
    app_ = std::make_unique<LinuxApplicationServices>();
    clock_ = std::make_unique<SystemClock>();
    frontmost_ = x11Or<FrontmostApp, X11FrontmostApp, NullFrontmostApp>(onX());
    input_ = x11Or<InputGrab, QtInputGrab, NullInputGrab>(onX());
    obscured_ = x11Or<ObscuredWindows, X11ObscuredWindows, NullObscuredWindows>(onX());
    fill_ = x11Or<WindowFill, X11WindowFill, NullWindowFill>(onX());
    // Has to come before the log lines below, which ask cover_ for its kind. In a Wayland session
    // it is also the first step that may connect to the compositor.
    cover_ = chooseCover();
    biometrics_ = std::make_unique<FprintdBiometrics>(QDBusConnection::systemBus());
    power_ = LinuxPowerAssertions::forDesktop(QDBusConnection::systemBus(),
                                              QDBusConnection::sessionBus(), x_);
    look = {std::make_shared<LinuxWorkspace>(), std::make_shared<LinuxAccounts>()};
    if (!onX()) {
        unoffered(AppTexts::frontmostService);
        // Under a cover the compositor keeps the input and the stacking for us.
        if (cover_->kind() == LockCover::Kind::none) {
            unoffered(AppTexts::inputGrabService);
            unoffered(AppTexts::obscuredService);
        }
    }
    // For other uses the idle, pointer and hot key backends are never chosen.
    if (use == Use::Agent)
        buildAgentParts();
}

// Written here, where AgentParts is complete: the class only declares its name, and unique_ptr
// cannot delete an incomplete type.
Desktop::~Desktop() = default;

void Desktop::buildAgentParts() {
    parts_ = std::make_unique<AgentParts>();
    parts_->idle = chooseIdleTime();
    parts_->pointer = pointerFor();
    parts_->hotKeys = chooseHotKeys();
    AgentParts& p = *parts_;
    // The chosen pointers are dereferenced, so a chooser must never return null; each of them
    // falls back to a null object instead. parts_ keeps ownership.
    agent_.reset(new AgentDesktop{p.sources, p.alerts, p.sounds, p.notifications, p.links,
                                  p.passwordEntry, *p.idle, *p.pointer, *p.hotKeys, p.loginItems,
                                  p.mail, p.trays, p.desktopShortcuts, p.awakeTimer});
}

std::unique_ptr<Pointer> Desktop::pointerFor() {
    // Under XWayland too the compositor's surfaces are better: X sees the pointer only over
    // X windows.
    WaylandConnection* wayland = this->wayland();
    if (wayland && LayerShellPointer::offeredBy(*wayland)) {
        if (!quiet_)
            Diag::log(AppTexts::uses(AppTexts::pointerService, AppTexts::layerShellCorners));
        return std::make_unique<LayerShellPointer>(*wayland);
    }
    if (onX())
        return std::make_unique<X11Pointer>();
    // The log tells three cases apart: a compositor without the layer shell, a Wayland session
    // with no compositor connection, and the rest, for which unoffered() finds the reason itself.
    if (wayland)
        unoffered(AppTexts::pointerService, AppTexts::noLayerShell);
    else if (session_ == SessionKind::Wayland)
        unoffered(AppTexts::pointerService, AppTexts::noCompositor);
    else
        unoffered(AppTexts::pointerService);
    return std::make_unique<NullPointer>();
}

void Desktop::unoffered(const QString& service) const {
    const bool desktop = session_ != SessionKind::Headless && session_ != SessionKind::None;
    // With a desktop that is not pure Wayland, the X server is what is missing, so XWayland
    // without a connection gives noXServer.
    unoffered(service, !desktop                           ? AppTexts::noDesktop
                       : session_ == SessionKind::Wayland ? AppTexts::notOnWayland
                                                          : AppTexts::noXServer);
}

void Desktop::unoffered(const QString& service, const QString& why) const {
    if (!quiet_)
        Diag::log(AppTexts::unoffered(service, why));
}

bool Desktop::onWayland() const {
    return session_ == SessionKind::Wayland || session_ == SessionKind::XWayland;
}

WaylandConnection* Desktop::wayland() {
    if (waylandAsked_ || !onWayland())
        return wayland_;
    // Marked before asking, so a failed connection is remembered as null and the next chooser does
    // not try again. Outside Wayland nothing is asked.
    waylandAsked_ = true;
    wayland_ = WaylandConnection::get();
    // The connection is both sender and context and the lambda captures nothing, so the log line
    // does not depend on this Desktop still being alive.
    if (wayland_ && !quiet_)
        QObject::connect(wayland_, &WaylandConnection::lost, wayland_,
                         [] { Diag::log(AppTexts::compositorGone); });
    return wayland_;
}

std::unique_ptr<GlobalHotKeys> Desktop::chooseHotKeys() {
    // Under XWayland too: X grabs there fire only while an X window has the focus.
    if (onWayland()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        // 0 counts as no portal. XWayland then goes on to the X grabs below, while pure Wayland
        // ends with the null object and a hint about the keyboard settings.
        if (const uint version = PortalGlobalHotKeys::offeredVersion(bus)) {
            if (!quiet_)
                Diag::log(
                    AppTexts::uses(AppTexts::hotKeysService, AppTexts::shortcutsPortal(version)));
            return std::make_unique<PortalGlobalHotKeys>(
                bus, QList<PortalGlobalHotKeys::Named>{
                         {HotKeys::kLockId, QStringLiteral("lock"), AgentTexts::lockItem},
                         {HotKeys::kAwakeId, QStringLiteral("awake-toggle"),
                          AgentTexts::toggleAwakeItem}});
        }
        if (!onX()) {
            unoffered(AppTexts::hotKeysService, AppTexts::noShortcutsPortal);
            return std::make_unique<NullGlobalHotKeys>();
        }
    }
    if (onX())
        return std::make_unique<X11GlobalHotKeys>();
    // Only a session outside Wayland and without X gets here; the others have returned.
    unoffered(AppTexts::hotKeysService);
    return std::make_unique<NullGlobalHotKeys>();
}

std::unique_ptr<IdleTime> Desktop::chooseIdleTime() {
    // The X server's count under a compositor misses the input its own clients get.
    if (!onWayland()) {
        if (onX())
            return std::make_unique<X11IdleTime>();
        unoffered(AppTexts::idleService);
        return std::make_unique<NullIdleTime>();
    }
    const auto uses = [this](const QString& backend) {
        if (!quiet_)
            Diag::log(AppTexts::uses(AppTexts::idleService, backend));
    };
    // Tried in order: the compositor's own idle protocol, then Mutter's D-Bus service, then the
    // null object. An XWayland session never falls back to X11IdleTime.
    if (auto idle = WaylandIdleTime::offered(wayland())) {
        uses(idle->protocolName());
        return idle;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (MutterIdleTime::offered(bus)) {
        uses(MutterIdleTime::service);
        return std::make_unique<MutterIdleTime>(bus);
    }
    // wayland() was called above, so wayland_ can be read directly: null means no connection,
    // anything else a compositor that offers neither way.
    if (!quiet_)
        Diag::log(AppTexts::unoffered(AppTexts::idleService, wayland_ ? AppTexts::noIdleProtocol
                                                                      : AppTexts::noCompositor));
    return std::make_unique<NullIdleTime>();
}

std::unique_ptr<LockCover> Desktop::chooseCover() {
    // Only where Qt itself is a Wayland client: its windows are what the cover shows.
    if (session_ != SessionKind::Wayland || QGuiApplication::platformName() != "wayland")
        return std::make_unique<NullLockCover>();
    WaylandConnection* connection = wayland();
    const auto kind =
        connection ? WaylandLockCover::kindOffered(*connection) : LockCover::Kind::none;
    // Both failures keep their reason in the null cover as well as in the log; the earlier return,
    // for sessions where no cover applies, gives none.
    if (kind == LockCover::Kind::none) {
        const QString why = connection ? LockTexts::noCoverProtocol : AppTexts::noCompositor;
        unoffered(LockTexts::coverService, why);
        return std::make_unique<NullLockCover>(why);
    }
    // Made before the log line, because detail() is read from the finished cover.
    auto cover = std::make_unique<WaylandLockCover>(kind, QByteArray());
    if (!quiet_)
        Diag::log(
            AppTexts::uses(LockTexts::coverService, LockTexts::coverKind(kind, cover->detail())));
    return cover;
}

// The look used here is the parameter, not the member of the same name, so the caller decides
// which one the lock gets. cover_ goes as a plain pointer and stays owned by this Desktop.
LockServices Desktop::forLock(const PasswordStore& passwords, const Prefs& prefs,
                              const LockLook& look) {
    return {*clock_, *app_,        *frontmost_, *input_, *obscured_, *fill_,
            *power_, *biometrics_, passwords,   prefs,   look,       cover_.get()};
}

} // namespace brelwick
