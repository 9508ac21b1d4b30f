/*
 * Carries SIGTERM from the handler into the Qt event loop: the handler writes to a pipe, and a
 * socket notifier on its other end emits the signal.
 */
#include "platform/linux/UnixSignalWatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace brelwick {
namespace {

// Global because a signal handler gets no object; the pipe outlives a watcher and the next one
// reuses it.
int pipeFds[2] = {-1, -1};

void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent) : QObject(parent) {
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Empties the non-blocking pipe, so signals that piled up are reported once.
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        Q_EMIT terminateRequested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher() { ::signal(SIGTERM, SIG_DFL); }

} // namespace brelwick
