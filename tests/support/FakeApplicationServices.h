#pragma once

#include "CallLog.h"
#include "platform/ApplicationServices.h"

#include <functional>

namespace brelwick::test {

class FakeApplicationServices final : public ApplicationServices {
public:
    explicit FakeApplicationServices(CallLog* log = nullptr) : log_(log) {}

    void setActivationPolicy(ActivationPolicy policy) override {
        policy_ = policy;
        note(QStringLiteral("activationPolicy %1").arg(int(policy)));
    }
    ActivationPolicy activationPolicy() const override { return policy_; }
    void setPresentationOptions(quint32 options) override {
        options_ = options;
        note(QStringLiteral("presentationOptions %1").arg(options));
        if (onPresentationOptions)
            onPresentationOptions(options);
    }
    quint32 presentationOptions() const override { return options_; }
    void activateIgnoringOtherApps() override {
        ++activations;
        active = true;
    }
    bool isActive() const override { return active; }
    void terminate() override {
        ++terminations;
        note(QStringLiteral("terminate"));
    }

    /// Runs inside setPresentationOptions, to look at the caller's state at that step.
    std::function<void(quint32)> onPresentationOptions;
    bool active = false;
    int activations = 0;
    int terminations = 0;

private:
    void note(const QString& call) {
        if (log_)
            log_->add(call);
    }
    CallLog* log_;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    quint32 options_ = 0;
};

} // namespace brelwick::test
