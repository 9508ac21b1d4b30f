/*
 * Plays the application in front from values the test sets; activating one is recorded and logged
 * by pid but leaves front unchanged.
 */
#pragma once

#include "CallLog.h"
#include "platform/FrontmostApp.h"

#include <QList>

namespace brelwick::test {

class FakeFrontmostApp final : public FrontmostApp {
public:
    explicit FakeFrontmostApp(CallLog* log = nullptr) : log_(log) {}

    std::optional<RunningApp> frontmost() const override { return front; }
    // Compares the pid alone, so the app's other fields make no difference.
    bool isTerminated(const RunningApp& app) const override { return terminated.contains(app.pid); }
    void activate(const RunningApp& app) override {
        activated << app;
        if (log_)
            log_->add(QStringLiteral("activate %1").arg(app.pid));
    }

    std::optional<RunningApp> front;
    QList<qint64> terminated;
    QList<RunningApp> activated;

private:
    CallLog* log_;
};

} // namespace brelwick::test
