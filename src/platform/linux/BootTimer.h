#pragma once

#include "platform/WakeTimer.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace brelwick {

/// A timerfd on CLOCK_BOOTTIME, which goes on counting while the machine sleeps (Qt's
/// timers count on CLOCK_MONOTONIC, which stops). Where the kernel refuses one, a Qt timer.
class BootTimer final : public QObject, public WakeTimer {
    Q_OBJECT
public:
    explicit BootTimer(QObject* parent = nullptr);
    ~BootTimer() override;

    void start(qint64 ms, std::function<void()> due) override;
    void stop() override;
    bool active() const override { return bool(due_); }

private:
    void fire();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_;
    std::function<void()> due_;
};

} // namespace brelwick
