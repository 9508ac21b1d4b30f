/*
 * Raises the application's windows, tells whether it is active, and ends it.
 */
#pragma once

#include "platform/ApplicationServices.h"

namespace brelwick {

class LinuxApplicationServices final : public ApplicationServices {
public:
    void raiseAndFocus() override;
    bool isActive() const override;
    void terminate() override;
};

} // namespace brelwick
