#include "agent/Agent.h"

#include "agent/AgentTexts.h"
#include "agent/AwakeState.h"
#include "agent/HotKeys.h"
#include "agent/LockTriggers.h"
#include "agent/ProblemReport.h"
#include "agent/StatusIcon.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"
#include "platform/ApplicationServices.h"
#include "platform/Clock.h"
#include "platform/TrayHosts.h"
#include "platform/WebLinks.h"
#include "prefs/Prefs.h"
#include "settings/PasswordDialog.h"
#include "settings/SettingsWindowController.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>

Q_LOGGING_CATEGORY(lcAgent, "brelwick.agent")

namespace brelwick {

namespace {
QPointer<Agent> currentAgent;
} // namespace

Agent::Agent(AgentServices services, QObject* parent)
    : QObject(parent), s_(services), controller_(services.lock, std::nullopt),
      power_(services.lock.power),
      notifier_(services.notifications, services.prefs, services.lock.clock),
      keepAwake_({services.awake, services.prefs, services.sources, services.alerts,
                  services.sounds, notifier_, services.lock.clock}) {
    keepAwake_.refresh = [this] { refresh(); };
    keepAwake_.animateIcon = [this](bool opening) {
        if (icon_)
            icon_->animateIcon(opening);
    };
}

Agent::~Agent() {
    // Settings panes may still look for the agent while they go.
    settings_.reset();
}

Agent* Agent::current() {
    return currentAgent.data();
}

void Agent::launch(bool launchedAtLogin) {
    launchedAtLogin_ = launchedAtLogin;
    currentAgent = this;
    Diag::log(AgentTexts::launched(launchedAtLogin_));

    icon_ = new StatusIcon([this](QMenu& menu) { fillStatusMenu(menu); }, this);
    connect(icon_, &StatusIcon::clicked, this, &Agent::statusClicked);
    icon_->show();
    if (s_.trays.available())
        icon_->attachTray();
    else
        qCInfo(lcAgent) << "no tray on this desktop yet: the settings window is the way in";

    QPointer<Agent> self(this);
    controller_.onUnlock = [self] {
        if (self)
            self->onUnlock();
    };

    // The setters notify before they store: read the values one turn later.
    connect(&s_.prefs, &Prefs::changed, this, [this] {
        if (refreshQueued_)
            return;
        refreshQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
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

    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(kTickMs);
    connect(idleTimer_, &QTimer::timeout, this, &Agent::tick);
    idleTimer_->start();

    // The hot-corner timer runs only while a corner is chosen.
    triggers_ =
        new LockTriggers(s_.prefs, s_.lock.clock, s_.idle, s_.pointer,
                         {[this] { return controller_.isLocked(); }, [this] { lockNow(); }}, this);
    hotKeys_ = new HotKeys(s_.hotKeys, s_.prefs,
                           {[this] { lockNow(); }, [this] { toggleAwake(); },
                            [this] {
                                if (settings_)
                                    fillMainMenu(*settings_->window()->menuBar());
                            }},
                           this);
    registerHotKeys();

    if (hasUsablePassword()) {
        if (!launchedAtLogin_)
            openSettings();
        return;
    }
    if (promptPassword(true))
        openSettings();
}

void Agent::refresh() {
    const bool locked = controller_.isLocked();
    const bool idle = s_.prefs.idleMinutes() > 0;
    const bool active = s_.awake.active();
    power_.update(idle || active || locked,
                  locked || idle || (active && s_.prefs.suppressScreenSaver()));
    if (!icon_)
        return;
    icon_->setSteady(active ? 1.0 : 0.0);
    icon_->setToolTip(active
                          ? AgentTexts::tooltipAwake(s_.awake.statusText(s_.lock.clock.monotonic()))
                          : AgentTexts::appName);
}

void Agent::tick() {
    if (icon_ && !icon_->hasTray() && s_.trays.available()) {
        qCInfo(lcAgent) << "a tray appeared: the icon goes into it";
        icon_->attachTray();
    }
    keepAwake_.tick();
    if (triggers_)
        triggers_->idleTick();
}

QList<quint32> Agent::registerHotKeys() {
    return hotKeys_ ? hotKeys_->registerHotKeys() : QList<quint32>{};
}

void Agent::statusClicked() {
    if (!icon_)
        return;
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    if (mods & Qt::ControlModifier) {
        icon_->showMenu();
        return;
    }
    switch (s_.prefs.clickAction()) {
    case int(ClickAction::lock):
        Diag::log(AgentTexts::lockReasonClick);
        lockNow();
        break;
    case int(ClickAction::awake):
        toggleAwake();
        break;
    default:
        icon_->showMenu();
        break;
    }
}

void Agent::setIdle(int minutes) {
    s_.prefs.setIdleMinutes(minutes);
}

void Agent::changePassword() {
    promptPassword(false);
}

bool Agent::promptPassword(bool initial) {
    // The dialog's fields get the keys, not a recording left open behind it.
    endRecordings();
    return brelwick::promptPassword(initial, s_.passwordEntry, s_.alerts, s_.lock.passwords,
                                    s_.lock.app);
}

void Agent::quit() {
    s_.lock.app.terminate();
}

void Agent::reportProblem() {
    brelwick::reportProblem(ReportFacts::gather(s_.prefs, s_.awake), s_.supportAddress, s_.mail,
                            s_.links);
}

void Agent::openWebsite() {
    if (s_.website.isValid())
        s_.links.openURL(s_.website);
}

void Agent::openSettings() {
    // Nothing of ours goes above a lock: the window comes back after the unlock instead.
    if (controller_.isLocked()) {
        reopenSettingsAfterUnlock_ = true;
        return;
    }
    if (!settings_) {
        settings_ = std::make_unique<SettingsWindowController>(paneServices());
        settings_->general = {&s_.loginItems, s_.website, [this] { openWebsite(); },
                              [this] { reportProblem(); }};
        fillMainMenu(*settings_->window()->menuBar());
        QPointer<Agent> self(this);
        settings_->onClose = [self] {
            if (self)
                QMetaObject::invokeMethod(self, &Agent::applyActivationPolicy,
                                          Qt::QueuedConnection);
        };
    }
    s_.lock.app.setActivationPolicy(ApplicationServices::ActivationPolicy::regular);
    settings_->showWindow();
    s_.lock.app.activateIgnoringOtherApps();
    QPointer<Agent> self(this);
    QTimer::singleShot(150, this, [self] {
        if (self)
            self->s_.lock.app.activateIgnoringOtherApps();
    });
}

void Agent::applyActivationPolicy() {
    if (controller_.isLocked())
        return;
    const bool shown = settings_ && settings_->window()->isVisible();
    s_.lock.app.setActivationPolicy(shown ? ApplicationServices::ActivationPolicy::regular
                                          : ApplicationServices::ActivationPolicy::accessory);
}

} // namespace brelwick
