#include "app/Modes.h"

#include "agent/Agent.h"
#include "agent/AgentControl.h"
#include "app/AppIdentity.h"
#include "app/AppTexts.h"
#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "app/Session.h"
#include "awake/AwakeState.h"
#include "diag/Diag.h"
#include "lock/LockController.h"
#include "lock/LockLook.h"
#include "lock/LockPreview.h"
#include "lock/WallpaperView.h"
#include "password/PasswordStore.h"
#include "platform/Paths.h"
#include "platform/linux/DBusAgentExport.h"
#include "platform/linux/LinuxProcessWatch.h"
#include "platform/linux/LinuxSingleInstance.h"
#include "platform/linux/TtySecretPrompt.h"
#include "platform/linux/UnixSignalWatcher.h"
#include "platform/linux/X11Connection.h"
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"
#include "prefs/RecordingGate.h"
#include "prefs/ShortcutRecorderModel.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryFile>

namespace brelwick::Modes {

// Lock windows under the others and no input grabs: a build for working on the lock screen.
constexpr bool kLockDebug = BRELWICK_LOCK_DEBUG;

// The user's preferences over defaults.json; each mode reads its own.
struct UserPrefs {
    DefaultsStore store{Paths::configDir()};
    Prefs prefs{store};
};

// The session, found once per process before Qt starts; Qt is asked for the platform
// that serves it best.
SessionKind findSession() {
    const SessionEnvironment env = SessionEnvironment::current();
    const SessionKind session = Session::detect(env);
    Session::askQt(session, env);
    return session;
}

// Qt ends the process when the X server it is sent to does not answer: ask first.
bool displayAnswers(SessionKind session) {
    switch (session) {
    case SessionKind::Wayland:
    case SessionKind::Headless:
        return true;
    case SessionKind::X11:
    case SessionKind::XWayland:
    case SessionKind::None:
        break;
    }
    return X11Connection::reachable(qgetenv("DISPLAY"));
}

int setPassword(QTextStream& out) {
    TtySecretPrompt prompt;
    const PasswordStore store;
    store.removeStaleTemporaries();
    return CommandLine::setPassword(out, prompt, store);
}

int lock(int& argc, char** argv, const QStringList& arguments, QTextStream& out) {
    const PasswordStore store;
    store.removeStaleTemporaries();
    if (const auto status = CommandLine::refuseLock(out, store))
        return *status;
    const auto delay = CommandLine::devDelay(arguments);
    const SessionKind session = findSession();
    if (!displayAnswers(session)) {
        out << AppTexts::noDisplay(qEnvironmentVariable("DISPLAY")) << Qt::endl;
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Desktop desktop(session, Desktop::Use::Lock);
    UserPrefs user;
    const LockLook look(user.prefs, {}, desktop.look);
    LockController controller(desktop.forLock(store, user.prefs, look), delay);
    controller.setDebugOverlay(kLockDebug);

    UnixSignalWatcher terminator;
    QObject::connect(&terminator, &UnixSignalWatcher::terminateRequested, &app, [&] {
        desktop.input().release();
        QCoreApplication::exit(0);
    });
    Diag::log(delay ? AppTexts::testLockDevLog : AppTexts::testLockLog);
    QMetaObject::invokeMethod(&controller, &LockController::lock, Qt::QueuedConnection);
    app.exec();
    return 0;
}

int preview(int& argc, char** argv, const QStringList& arguments, QTextStream& out) {
    // The output path always follows the mode word; the options come after it.
    const QString output = arguments.value(2);
    LookOverrides overrides;
    overrides.wallpaperOverride =
        CommandLine::argumentValue(arguments, QStringLiteral("--wallpaper"));
    overrides.nameOverride = CommandLine::argumentValue(arguments, QStringLiteral("--name"));
    overrides.timeOverride = CommandLine::argumentValue(arguments, QStringLiteral("--time"));
    overrides.genericAvatar =
        CommandLine::hasArgument(arguments, QStringLiteral("--generic-avatar"));

    // Without a display server the preview is drawn for a virtual screen.
    // So is a display server that does not answer.
    std::unique_ptr<QTemporaryFile> virtualScreen;
    const bool headless = LockPreview::headless();
    SessionKind session = headless ? SessionKind::Headless : findSession();
    if (headless || !displayAnswers(session)) {
        virtualScreen = LockPreview::useHeadlessScreen();
        session = SessionKind::Headless;
    }
    QApplication app(argc, argv);
    virtualScreen.reset();

    // A failure is said as one: a preview that was not written must not look like success.
    auto failed = [](const QString& reason) {
        QTextStream(stderr) << AppTexts::previewFailed << reason << Qt::endl;
        return 1;
    };
    QScreen* screen = LockPreview::mainScreen();
    if (!screen)
        return failed(AppTexts::previewNoScreen);

    Desktop desktop(session, Desktop::Use::Preview);
    const PasswordStore store;
    UserPrefs user;
    const LockLook look(user.prefs, overrides, desktop.look);
    LockController controller(desktop.forLock(store, user.prefs, look), std::nullopt);

    const std::unique_ptr<WallpaperView> view(controller.lockView(screen));
    if (!view)
        return failed(AppTexts::previewNoView);
    const QImage image = LockPreview::render(view.get(), screen);
    if (const auto reason = LockPreview::writePng(image, output))
        return failed(*reason);
    out << AppTexts::previewSaved << output << Qt::endl;
    return 0;
}

int agent(int& argc, char** argv, const QStringList& arguments) {
    const SessionKind session = findSession();
    PasswordStore().removeStaleTemporaries();
    LinuxSingleInstance instance(Paths::dataDir());
    switch (instance.claim()) {
    case SingleInstance::Claim::HeldElsewhere:
        if (instance.postOpen())
            return 0;
        // Exiting quietly would look like a start that did something.
        QTextStream(stderr) << AppTexts::runningUnreachable << Qt::endl;
        return 1;
    case SingleInstance::Claim::Unguarded:
        // Two agents would fight over the screen and the hot keys; better none.
        Diag::log(AppTexts::unguardedLog);
        QTextStream(stderr) << AppTexts::unguarded << Qt::endl;
        return 1;
    case SingleInstance::Claim::Held:
        break;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("brelwick"));
    QApplication::setApplicationVersion(QStringLiteral(BRELWICK_VERSION));
    AppIdentity::applyWindowIdentity();
    AppIdentity::loadQtTranslations(app);
    UnixSignalWatcher terminator;
    QObject::connect(&terminator, &UnixSignalWatcher::terminateRequested, &app,
                     [] { QCoreApplication::exit(0); });

    Desktop desktop(session, Desktop::Use::Agent);
    const PasswordStore store;
    UserPrefs user;
    AwakeState awake;
    const LockLook look(user.prefs, {}, desktop.look);
    AgentDesktop& extras = desktop.agent();
    // Recordings suspend the agent's hot keys; the recorders are made before the agent.
    QPointer<Agent> running;
    auto registerHotKeys = [&running] {
        if (running)
            running->registerHotKeys();
    };
    RecordingGate recordings;
    ShortcutRecorderModel lockRecorder(user.prefs, extras.sounds, recordings, registerHotKeys);
    ShortcutRecorderModel awakeRecorder(user.prefs, extras.sounds, recordings, registerHotKeys);
    Agent agent({desktop.forLock(store, user.prefs, look), user.prefs,
                 awake, extras.sources, extras.alerts, extras.sounds,
                 extras.notifications, extras.links, extras.passwordEntry, extras.idle,
                 extras.pointer, extras.hotKeys, extras.loginItems, extras.mail, extras.trays,
                 QUrl(QStringLiteral(BRELWICK_WEBSITE)), QStringLiteral(BRELWICK_SUPPORT_EMAIL),
                 lockRecorder, awakeRecorder, extras.desktopShortcuts, extras.awakeTimer});
    running = &agent;
    agent.controller().setDebugOverlay(kLockDebug);
    QObject::connect(&instance, &SingleInstance::openRequested, &agent, &Agent::openSettings);
    instance.listen();
    // Scripts and desktop shortcuts reach the agent on the bus, under the name it holds.
    LinuxProcessWatch processes;
    AgentControl control(agent, processes);
    DBusAgentExport busInterface(control, QDBusConnection::sessionBus());
    busInterface.start();
    const bool atLogin = arguments.contains(QStringLiteral("--login-item"));
    QMetaObject::invokeMethod(
        &agent, [&agent, atLogin] { agent.launch(atLogin); }, Qt::QueuedConnection);
    app.exec();
    return 0;
}

} // namespace brelwick::Modes
