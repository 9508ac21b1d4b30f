/*
 * Ties the tray agent together: launch connects the icon, the tray hosts, the preferences, the
 * triggers and the hot keys to the handlers here, and refresh derives the power assertions, icon
 * and tooltip from the current state. Preference changes do not act directly but queue one refresh
 * for the next turn of the event loop. The controller's locked state is the gate many paths share:
 * menus from the icon, password prompts and the settings window stay away while it is locked.
 * Several methods can run before launch and check for the objects it creates.
 */
#include "agent/Agent.h"

#include "agent/AgentTexts.h"
#include "agent/ProblemReport.h"
#include "agent/ReportWindow.h"
#include "agent/StatusIcon.h"
#include "awake/AwakeState.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"
#include "platform/ApplicationServices.h"
#include "platform/Clock.h"
#include "platform/TrayHosts.h"
#include "platform/WebLinks.h"
#include "prefs/Prefs.h"
#include "settings/PasswordDialog.h"
#include "settings/SettingsWindowController.h"
#include "triggers/HotKeys.h"
#include "triggers/LockTriggers.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QSystemTrayIcon>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAgent, "brelwick.agent")

namespace brelwick {

// Members are built in the order the header declares them, so alerts_ exists before controller_.
// Its lambda is safe to hand over because it reads controller_ only when an alert is about to
// open; it must not be called during construction. keepAwake_ likewise relies on alerts_ and
// notifier_ being declared above it.
Agent::Agent(AgentServices services, QObject* parent)
    : QObject(parent), s_(services),
      alerts_(services.alerts, [this] { return controller_.isLocked(); }),
      controller_(services.lock, std::nullopt), power_(services.lock.power),
      notifier_(services.notifications, services.prefs, services.lock.clock),
      keepAwake_(
          {services.awake, services.prefs, services.sources, alerts_, services.sounds,
           [this](const QString& title, const QString& body) { notifier_.post(title, body); },
           services.lock.clock, services.awakeTimer}) {
    keepAwake_.refresh = [this] { refresh(); };
    keepAwake_.animateIcon = [this](bool opening) {
        if (icon_)
            icon_->animateIcon(opening);
    };
}

Agent::~Agent() {
    // The desktop's services outlive the agent.
    s_.trays.watch({});
    // Settings panes may still look for the agent while they go.
    settings_.reset();
}

void Agent::launch(bool launchedAtLogin) {
    launchedAtLogin_ = launchedAtLogin;
    Diag::log(AgentTexts::launched(launchedAtLogin_));

    icon_ = new StatusIcon([this](QMenu& menu) { fillStatusMenu(menu); }, this);
    connect(icon_, &StatusIcon::clicked, this, &Agent::statusClicked);
    icon_->show();
    // Without a tray the icon object still exists, and followTray attaches it once a host appears.
    if (s_.trays.available()) {
        icon_->setPanelText(s_.trays.foreground());
        icon_->attachTray();
    }
    else
        qCInfo(lcAgent) << "no tray on this desktop yet: the settings window is the way in";
    QPointer<Agent> watcher(this);
    s_.trays.watch([watcher] {
        if (watcher)
            watcher->followTray();
    });

    QPointer<Agent> self(this);
    controller_.onUnlock = [self] {
        if (self)
            self->onUnlock();
    };

    // The setters notify before they store: read the values one turn later.
    connect(&s_.prefs, &Prefs::changed, this, [this] {
        // Several changes in one turn share one refresh: the first sets the flag and queues the
        // call, and the others return here.
        if (refreshQueued_)
            return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the work, so that a change made during the refresh queues another
                // one instead of being lost.
                refreshQueued_ = false;
                refresh();
                registerHotKeys();
            },
            Qt::QueuedConnection);
    });
    connect(&s_.prefs, &Prefs::notificationAuthorizationRequested, this,
            [this] { notifier_.requestAuthorization(); });

    if (s_.prefs.notify())
        notifier_.requestAuthorization();
    if (s_.prefs.awakeOnLaunch())
        keepAwake_.startAwake(s_.prefs.awakeMinutes());
    refresh();

    // The hot-corner timer runs only while a corner is chosen.
    triggers_ =
        new LockTriggers(s_.prefs, s_.lock.clock, s_.idle, s_.pointer,
                         {[this] { return controller_.isLocked(); }, [this] { lockNow(); }}, this);
    // The last callback can come while no settings window exists, since the window is built on
    // first opening; hence the check.
    hotKeys_ = new HotKeys(s_.hotKeys, s_.prefs,
                           {[this] { lockNow(); }, [this] { toggleAwake(); },
                            [this] {
                                if (settings_)
                                    fillMainMenu(*settings_->window()->menuBar());
                            }},
                           this);
    registerHotKeys();

    // With a usable password, a start by hand opens the settings and a login start stays quiet.
    // Without one, the prompt comes in both cases, and the settings follow only if it returns
    // true.
    if (hasUsablePassword()) {
        if (!launchedAtLogin_)
            openSettings();
        return;
    }
    if (promptPassword(true))
        openSettings();
}

void Agent::refresh() {
    keepAwake_.follow();
    const bool locked = controller_.isLocked();
    // This means an idle lock is set, not that the user is idle; 0 minutes turns it off.
    const bool idle = s_.prefs.idleMinutes() > 0;
    const bool active = s_.awake.active();
    // With an idle lock of 5 minutes and nothing else on, both arguments are true. With only
    // keep-awake active and suppressScreenSaver off, the call is update(true, false).
    power_.update(idle || active || locked,
                  locked || idle || (active && s_.prefs.suppressScreenSaver()));
    Q_EMIT refreshed();
    // The assertions above follow the state even before launch has made an icon; only the drawing
    // is skipped.
    if (!icon_)
        return;
    icon_->setSteady(active ? 1.0 : 0.0);
    const QString tip =
        active ? AgentTexts::tooltipAwake(s_.awake.statusText(s_.lock.clock.monotonic()))
               : AgentTexts::appName;
    icon_->setToolTip(idle ? AgentTexts::tooltipIdleKeepsDisplayOn(tip, s_.prefs.idleMinutes())
                           : tip);
}

void Agent::tick() {
    keepAwake_.tick();
    if (triggers_)
        triggers_->idleTick();
}

void Agent::followTray() {
    if (!icon_)
        return;
    // hasTray keeps a repeated notice from attaching the icon twice.
    if (!icon_->hasTray() && s_.trays.available()) {
        qCInfo(lcAgent) << "a tray appeared: the icon goes into it";
        icon_->attachTray();
    }
    // A panel switched between light and dark says its new text colour.
    if (icon_->hasTray())
        icon_->setPanelText(s_.trays.foreground());
}

// An empty list means either that nothing was refused or that launch has not yet created the hot
// keys.
QList<quint32> Agent::registerHotKeys() {
    return hotKeys_ ? hotKeys_->registerHotKeys() : QList<quint32>{};
}

void Agent::statusClicked() {
    if (!icon_)
        return;
    // A menu over the lock would take its keys (the icon can be activated over D-Bus).
    const bool menuAllowed = !controller_.isLocked();
    // Asks the window system for the keys held now, as the last event Qt handled may be out of
    // date when the click comes from the panel.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    if (mods & Qt::ControlModifier) {
        if (menuAllowed)
            icon_->showMenu();
        return;
    }
    // Any value other than lock or awake, even an unknown one from storage, falls to the menu.
    switch (s_.prefs.clickAction()) {
    case int(ClickAction::lock):
        Diag::log(AgentTexts::lockReasonClick);
        lockNow();
        break;
    case int(ClickAction::awake):
        toggleAwake();
        break;
    default:
        if (menuAllowed)
            icon_->showMenu();
        break;
    }
}

void Agent::setIdle(int minutes) {
    // Only stores the value; the power assertions and tooltip follow through the change signal
    // connected in launch.
    s_.prefs.setIdleMinutes(minutes);
}

void Agent::changePassword() {
    promptPassword(false);
}

bool Agent::promptPassword(bool initial) {
    // Triggers keep firing while the dialog waits: one dialog at a time, none over a lock.
    if (passwordPromptOpen_ || controller_.isLocked())
        return false;
    // Resets the flag on every way out, so that a later prompt is not blocked.
    const QScopedValueRollback<bool> open(passwordPromptOpen_, true);
    // The dialog's fields get the keys, not a recording left open behind it.
    endRecordings();
    // The namespace is needed: the plain name would find this member function rather than the free
    // one.
    return brelwick::promptPassword(initial, s_.passwordEntry, alerts_, s_.lock.passwords,
                                    s_.lock.app, [this] { return controller_.isLocked(); });
}

void Agent::quit() {
    s_.lock.app.terminate();
}

void Agent::reportProblem() {
    // Taken once, so the report file's path carries the time of the request even if the callback
    // runs later.
    const QDateTime at = s_.lock.clock.now();
    brelwick::reportProblem(ReportFacts::gather(s_.prefs, s_.awake), s_.supportAddress, s_.mail,
                            s_.links, [this, at](const MailDraft& draft) {
                                // A new report replaces the previous window, which is destroyed by
                                // the assignment.
                                report_ = std::make_unique<ReportWindow>(draft, Diag::fileURL(),
                                                                         reportFilePath(at));
                                report_->show();
                                report_->raise();
                                report_->activateWindow();
                            });
}

void Agent::openWebsite() {
    // A default-constructed QUrl is invalid, so an agent given no website does nothing here.
    if (s_.website.isValid())
        s_.links.openURL(s_.website);
}

void Agent::openSettings() {
    // Nothing of ours goes above a lock: the window comes after the unlock instead.
    if (controller_.isLocked()) {
        openSettingsAfterUnlock_ = true;
        return;
    }
    // Built once and then reused, so the callbacks and the menu bar are set up only on the first
    // opening.
    if (!settings_) {
        settings_ = std::make_unique<SettingsWindowController>(paneServices());
        settings_->general = {&s_.loginItems, s_.website, [this] { openWebsite(); },
                              [this] { reportProblem(); }};
        fillMainMenu(*settings_->window()->menuBar());
    }
    settings_->showWindow();
    s_.lock.app.raiseAndFocus();
    QPointer<Agent> self(this);
    // Focus is asked for a second time 150 ms later. With this as its context, the timer's call is
    // dropped if the agent is destroyed first.
    QTimer::singleShot(150, this, [self] {
        if (self)
            self->s_.lock.app.raiseAndFocus();
    });
}

} // namespace brelwick
