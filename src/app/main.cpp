/*
 * Turns the command line into one mode, runs it and makes its result the exit status. The modes
 * that ask a running agent leave through endNow, while the others return from main, so static
 * destructors run for them.
 */
#include "app/AppTexts.h"
#include "app/CommandLine.h"
#include "app/Modes.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace brelwick;

namespace {
/// Ends without the static destructors: the bus library's thread may still be reading a
/// late message from the bus while they tear down the types it needs.
[[noreturn]] int endNow(int status, QTextStream& out) {
    // _exit empties no buffers: text still in out has to go first, then whatever stdio holds;
    // nullptr covers every open output stream.
    out.flush();
    std::fflush(nullptr);
    ::_exit(status);
}
} // namespace

int main(int argc, char** argv) {
    // The program name stays at index 0, which is why preview finds its output path at index 2.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QTextStream out(stdout);
    switch (CommandLine::selectMode(arguments)) {
    case CommandLine::Mode::SetPassword:
        return Modes::setPassword(out);
    case CommandLine::Mode::Lock:
        return Modes::lock(argc, argv, arguments, out);
    case CommandLine::Mode::AgentLock:
        // The mode has returned before endNow starts, so its own locals are already destroyed and
        // only the statics are skipped.
        return endNow(Modes::agentLock(argc, argv), out);
    case CommandLine::Mode::Awake:
        return endNow(Modes::awake(argc, argv, arguments, out), out);
    case CommandLine::Mode::Preview:
        return Modes::preview(argc, argv, arguments, out);
    case CommandLine::Mode::Agent:
        return Modes::agent(argc, argv, arguments);
    case CommandLine::Mode::Help:
        out << AppTexts::help << Qt::endl;
        return 0;
    case CommandLine::Mode::Version:
        out << AppTexts::versionLine(QStringLiteral(BRELWICK_VERSION)) << Qt::endl;
        return 0;
    case CommandLine::Mode::Usage:
        break;
    }
    out << AppTexts::usage << Qt::endl;
    return 1;
}
