/*
 * Stands in for the running application: raising sets the flag isActive reads back, while
 * terminating is only counted and logged, so the test process lives on.
 */
#pragma once

#include "CallLog.h"
#include "platform/ApplicationServices.h"

namespace brelwick::test {

class FakeApplicationServices final : public ApplicationServices {
public:
    explicit FakeApplicationServices(CallLog* log = nullptr) : log_(log) {}

    void raiseAndFocus() override {
        ++activations;
        active = true;
    }
    bool isActive() const override { return active; }
    void terminate() override {
        ++terminations;
        note(QStringLiteral("terminate"));
    }

    bool active = false;
    int activations = 0;
    int terminations = 0;

private:
    void note(const QString& call) {
        if (log_)
            log_->add(call);
    }
    // Not owned and may be null; otherwise it must outlive this fake.
    CallLog* log_;
};

} // namespace brelwick::test
