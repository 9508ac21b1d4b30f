#include "app/Modes.h"

#include "app/CommandLine.h"
#include "diag/Diag.h"
#include "password/PasswordStore.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxSingleInstance.h"
#include "platform/linux/TtySecretPrompt.h"
#include "platform/linux/UnixSignalWatcher.h"

#include <QApplication>

namespace brelwick::Modes {

void preferX11() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

int setPassword(QTextStream& out) {
    TtySecretPrompt prompt;
    return CommandLine::setPassword(out, prompt, PasswordStore());
}

int lock(int& argc, char** argv, const QStringList& arguments, QTextStream& out) {
    const PasswordStore store;
    if (!store.hasPassword()) {
        out << QStringLiteral("먼저 'Brelwick set-password'로 비밀번호를 정하세요") << Qt::endl;
        return 1;
    }
    const auto delay = CommandLine::devDelay(arguments);
    preferX11();
    QApplication app(argc, argv);
    UnixSignalWatcher terminator;
    QObject::connect(&terminator, &UnixSignalWatcher::terminateRequested, &app,
                     [] { QCoreApplication::exit(0); });
    Diag::log(delay ? QStringLiteral("시험 잠금 (터미널 lock 명령, 자동 해제)")
                    : QStringLiteral("시험 잠금 (터미널 lock 명령)"));
    // The lock screen itself is not part of this build yet: say so rather than pretend.
    out << QStringLiteral("잠금 화면이 아직 준비되지 않았어요") << Qt::endl;
    return 1;
}

int preview(int&, char**, const QStringList&, QTextStream&) { return 0; }

int agent(int& argc, char** argv) {
    preferX11();
    LinuxSingleInstance instance(Paths::dataDir());
    if (instance.claim() == SingleInstance::Claim::HeldElsewhere) {
        instance.postOpen();
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    UnixSignalWatcher terminator;
    QObject::connect(&terminator, &UnixSignalWatcher::terminateRequested, &app,
                     [] { QCoreApplication::exit(0); });
    instance.listen();
    app.exec();
    return 0;
}

} // namespace brelwick::Modes
