#pragma once

#include "platform/IdleTime.h"

#include <QObject>

namespace brelwick {

class X11Connection;

/// The X screen saver extension's idle counter, which every input event resets, watched
/// through the SYNC extension's IDLETIME counter: an alarm on its upward crossing of the
/// idle time wakes the caller, and nothing is asked of the server in between.
class X11IdleTime final : public IdleTime {
public:
    X11IdleTime();
    ~X11IdleTime() override;

    std::optional<double> secondsSinceLastInput() const override;
    bool watch(double seconds, std::function<void()> reached) override;

private:
    bool setUp();
    void dropAlarm();

    X11Connection* x_ = nullptr;
    bool probed_ = false;
    quint32 counter_ = 0;
    quint32 alarm_ = 0;
    quint8 notifyType_ = 0;
    int listener_ = 0;
    std::function<void()> reached_;
    // Calls queued to the event loop go with it.
    QObject context_;
};

} // namespace brelwick
