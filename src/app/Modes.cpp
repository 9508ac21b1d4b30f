#include "app/Modes.h"

#include "agent/Agent.h"
#include "app/AgentDesktop.h"
#include "app/AppIdentity.h"
#include "app/CommandLine.h"
#include "app/DesktopServices.h"
#include "awake/AwakeState.h"
#include "diag/Diag.h"
#include "lock/LockController.h"
#include "lock/LockLook.h"
#include "lock/LockPreview.h"
#include "lock/WallpaperView.h"
#include "password/PasswordStore.h"
#include "platform/Paths.h"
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

void preferX11() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Qt ends the process when the X server it is sent to does not answer: ask first.
bool displayAnswers() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    if (platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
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
    preferX11();
    if (!displayAnswers()) {
        out << QStringLiteral("화면에 연결할 수 없어요 (DISPLAY=%1)")
                   .arg(qEnvironmentVariable("DISPLAY"))
            << Qt::endl;
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    DesktopServices desktop;
    UserPrefs user;
    const LockLook look(user.prefs, {}, desktop.look);
    LockController controller(desktop.forLock(store, user.prefs, look), delay);
    controller.setDebugOverlay(kLockDebug);

    UnixSignalWatcher terminator;
    QObject::connect(&terminator, &UnixSignalWatcher::terminateRequested, &app, [&] {
        desktop.input.release();
        QCoreApplication::exit(0);
    });
    Diag::log(delay ? QStringLiteral("시험 잠금 (터미널 lock 명령, 자동 해제)")
                    : QStringLiteral("시험 잠금 (터미널 lock 명령)"));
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
    if (!headless)
        preferX11();
    if (headless || !displayAnswers())
        virtualScreen = LockPreview::useHeadlessScreen();
    QApplication app(argc, argv);
    virtualScreen.reset();

    // A failure is said as one: a preview that was not written must not look like success.
    auto failed = [](const QString& reason) {
        QTextStream(stderr) << QStringLiteral("미리보기를 저장하지 못했어요: ") << reason
                            << Qt::endl;
        return 1;
    };
    QScreen* screen = LockPreview::mainScreen();
    if (!screen)
        return failed(QStringLiteral("화면이 없음"));

    DesktopServices desktop;
    const PasswordStore store;
    UserPrefs user;
    const LockLook look(user.prefs, overrides, desktop.look);
    LockController controller(desktop.forLock(store, user.prefs, look), std::nullopt);

    const std::unique_ptr<WallpaperView> view(controller.lockView(screen));
    if (!view)
        return failed(QStringLiteral("잠금 화면을 만들 수 없음"));
    const QImage image = LockPreview::render(view.get(), screen);
    if (const auto reason = LockPreview::writePng(image, output))
        return failed(*reason);
    out << QStringLiteral("미리보기 저장: ") << output << Qt::endl;
    return 0;
}

int agent(int& argc, char** argv, const QStringList& arguments) {
    preferX11();
    PasswordStore().removeStaleTemporaries();
    LinuxSingleInstance instance(Paths::dataDir());
    switch (instance.claim()) {
    case SingleInstance::Claim::HeldElsewhere:
        if (instance.postOpen())
            return 0;
        // Exiting quietly would look like a start that did something.
        QTextStream(stderr) << QStringLiteral("brelwick이 이미 실행 중이지만 세션 버스에 닿지 "
                                              "않아 설정을 열어 달라고 전하지 못했어요")
                            << Qt::endl;
        return 1;
    case SingleInstance::Claim::Unguarded:
        // Two agents would fight over the screen and the hot keys; better none.
        Diag::log(QStringLiteral("단일 실행 확인 불가: agent.lock도 세션 버스도 쓸 수 없음"));
        QTextStream(stderr) << "brelwick: neither agent.lock nor the session bus can guard "
                               "against a second agent; not starting"
                            << Qt::endl;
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

    DesktopServices desktop;
    const PasswordStore store;
    UserPrefs user;
    AwakeState awake;
    const LockLook look(user.prefs, {}, desktop.look);
    AgentDesktop extras;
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
    const bool atLogin = arguments.contains(QStringLiteral("--login-item"));
    QMetaObject::invokeMethod(
        &agent, [&agent, atLogin] { agent.launch(atLogin); }, Qt::QueuedConnection);
    app.exec();
    return 0;
}

} // namespace brelwick::Modes
