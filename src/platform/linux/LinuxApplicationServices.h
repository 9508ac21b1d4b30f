#pragma once

#include "platform/ApplicationServices.h"

namespace brelwick {

/// No dock exists: the activation policy and the presentation options are kept as values;
/// the lock windows' override-redirect and the input grab deliver what 506 asks for.
class LinuxApplicationServices final : public ApplicationServices {
public:
    void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
    ActivationPolicy activationPolicy() const override { return policy_; }
    void setPresentationOptions(quint32 options) override { options_ = options; }
    quint32 presentationOptions() const override { return options_; }
    void activateIgnoringOtherApps() override;
    bool isActive() const override;
    void terminate() override;

private:
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    quint32 options_ = 0;
};

} // namespace brelwick
