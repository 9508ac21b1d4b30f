#pragma once

#include "agent/Notifier.h"
#include "awake/KeepAwake.h"
#include "awake/SleepBlocker.h"
#include "lock/LockController.h"
#include "platform/Alerts.h"
#include "prefs/Shortcut.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <memory>

class QMenu;
class QMenuBar;
class QTimer;

namespace brelwick {

class Alerts;
class DesktopShortcuts;
class GlobalHotKeys;
class HotKeys;
class IdleTime;
class LockTriggers;
class LoginItems;
class MailCompose;
class Pointer;
class AwakeState;
class Notifications;
class PasswordEntry;
class PowerSources;
class Prefs;
class ReportWindow;
class SettingsWindowController;
class ShortcutRecorderModel;
class Sounds;
struct PaneServices;
class StatusIcon;
class TrayHosts;
class WakeTimer;
class WebLinks;

/// What the agent reaches of the desktop; all outlive the agent.
struct AgentServices {
    LockServices lock;
    Prefs& prefs;
    AwakeState& awake;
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
    QUrl website;
    /// Where problem reports go.
    QString supportAddress;
    /// The process's two recorders: the lock shortcut's and the keep-awake shortcut's.
    ShortcutRecorderModel& lockRecorder;
    ShortcutRecorderModel& awakeRecorder;
    /// The desktop's own key combinations, which a new shortcut may not take.
    const DesktopShortcuts& desktopShortcuts;
    /// Wakes the agent when a timed keep-awake is due, time asleep included.
    WakeTimer& awakeTimer;
};

/// The running tray agent: owns the tray icon, the one lock controller, its own power
/// assertions and, once opened, the settings window. It runs nothing periodically: the
/// desktop's events and a timer at the next due moment wake it.
class Agent final : public QObject {
    Q_OBJECT
public:
    explicit Agent(AgentServices services, QObject* parent = nullptr);
    ~Agent() override;

    /// The launch sequence; launchedAtLogin: started by the session as a login item.
    void launch(bool launchedAtLogin);
    /// Derives the power assertions, the icon, the tooltip and the keep-awake's waits from
    /// the state.
    void refresh();
    /// Every check that waits for its moment, at once: the keep-awake part, then the idle
    /// lock.
    void tick();
    /// Registers the lock and keep-awake shortcuts afresh: the ids the desktop refused.
    QList<quint32> registerHotKeys();
    /// Stores a recorded shortcut (none clears it) unless it is taken; an alert says by what.
    void applyShortcut(std::optional<Shortcut> candidate, bool lock);

    void statusClicked();
    void toggleAwake() { keepAwake_.toggleAwake(); }
    void awakeFor(int tag) { keepAwake_.awakeFor(tag); }
    void startAwake(int minutes) { keepAwake_.startAwake(minutes); }
    void stopAwake(bool announce) { keepAwake_.stopAwake(announce); }
    void lockNow();
    void setIdle(int minutes);
    void changePassword();
    void quit();
    void reportProblem();
    void openWebsite();
    void openSettings();

    LockController& controller() { return controller_; }
    const SleepBlocker& power() const { return power_; }
    StatusIcon* statusIcon() const { return icon_; }
    SettingsWindowController* settings() const { return settings_.get(); }
    /// The last report that no mail program could take, or null.
    ReportWindow* reportWindow() const { return report_.get(); }
    Notifier& notifier() { return notifier_; }
    KeepAwake& keepAwake() { return keepAwake_; }
    const AgentServices& services() const { return s_; }
    bool launchedAtLogin() const { return launchedAtLogin_; }
    LockTriggers* triggers() const { return triggers_; }

    /// The status menu, as it reads at this moment.
    void fillStatusMenu(QMenu& menu);
    /// The main menu, in the settings window's menu bar.
    void fillMainMenu(QMenuBar& bar);

Q_SIGNALS:
    /// The state was derived afresh: the lock or keep-awake may have changed.
    void refreshed();

private:
    /// The desktop's alerts, except that none opens while the lock is up.
    class LockAwareAlerts final : public Alerts {
    public:
        LockAwareAlerts(Alerts& desktop, std::function<bool()> locked)
            : desktop_(desktop), locked_(std::move(locked)) {}
        void runModal(const QString& message, const QString& informative = {}) override {
            if (!locked_())
                desktop_.runModal(message, informative);
        }
        void beginSheet(QWidget* window, const QString& message,
                        const QString& informative = {}) override {
            if (!locked_())
                desktop_.beginSheet(window, message, informative);
        }

    private:
        Alerts& desktop_;
        std::function<bool()> locked_;
    };

    void onUnlock();
    /// A tray host came or went, or the panel named another colour.
    void followTray();
    /// A valid password record exists; a damaged one is set aside first.
    bool hasUsablePassword() const;
    /// Prompts for the password unless one prompt is open already or the lock is up; true
    /// when the caller may go on (false: not shown, ended by a lock, or the program ends).
    bool promptPassword(bool initial);
    /// What the settings panes observe and ask of the running agent.
    PaneServices paneServices();
    /// Ends any shortcut recording, before something else needs the keyboard.
    void endRecordings();
    /// With the beep; a sheet on the settings window when it is on screen.
    void showShortcutAlert(const QString& title, const QString& text);

    AgentServices s_;
    LockAwareAlerts alerts_;
    LockController controller_;
    SleepBlocker power_;
    Notifier notifier_;
    KeepAwake keepAwake_;
    StatusIcon* icon_ = nullptr;
    LockTriggers* triggers_ = nullptr;
    HotKeys* hotKeys_ = nullptr;
    std::unique_ptr<SettingsWindowController> settings_;
    std::unique_ptr<ReportWindow> report_;
    bool launchedAtLogin_ = false;
    bool reopenSettingsAfterUnlock_ = false;
    /// The settings were asked for during a lock.
    bool openSettingsAfterUnlock_ = false;
    bool passwordPromptOpen_ = false;
    bool refreshQueued_ = false;
};

} // namespace brelwick
