/*
 * Calls a function back once after a wait that also counts time asleep. start() stores the
 * callback and arms the timerfd, or the Qt timer when that fails; either one ends in fire(), which
 * uses the callback up. A stored callback is what active() reports.
 */
#include "platform/linux/BootTimer.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace brelwick {

BootTimer::BootTimer(QObject* parent) : QObject(parent) {
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, &BootTimer::fire);
    fd_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0)
        return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // If the timer was armed again after it expired, there is nothing to read: the
        // non-blocking read fails and the new callback does not run early.
        quint64 expirations = 0;
        if (::read(fd_, &expirations, sizeof expirations) == sizeof expirations)
            fire();
    });
}

BootTimer::~BootTimer() {
    if (fd_ >= 0) {
        delete notifier_;
        ::close(fd_);
    }
}

void BootTimer::start(qint64 ms, std::function<void()> due) {
    due_ = std::move(due);
    // Zero would disarm a timerfd: the soonest it can fire is a nanosecond.
    const qint64 ns = ms > 0 ? ms * 1000000 : 1;
    itimerspec expiry{};
    // For example, 1500 ms becomes 1 s and 500000000 ns.
    expiry.it_value.tv_sec = time_t(ns / 1000000000);
    expiry.it_value.tv_nsec = long(ns % 1000000000);
    if (fd_ >= 0 && timerfd_settime(fd_, 0, &expiry, nullptr) == 0)
        return;
    fallback_.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void BootTimer::stop() {
    due_ = {};
    fallback_.stop();
    if (fd_ >= 0) {
        const itimerspec off{};
        timerfd_settime(fd_, 0, &off, nullptr);
    }
}

void BootTimer::fire() {
    // Emptied before the call, so that due may itself start a new wait.
    if (auto due = std::exchange(due_, {}))
        due();
}

} // namespace brelwick
