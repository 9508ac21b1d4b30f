#pragma once

#include <QtGlobal>

namespace brelwick {

/// The application object's services that the lock and the agent rely on.
class ApplicationServices {
public:
    enum class ActivationPolicy { regular = 0, accessory = 1 };
    /// The options a raised lock asks for: no dock or panel, no task switching, no force quit.
    static constexpr quint32 kLockPresentation = 506;

    virtual ~ApplicationServices() = default;
    /// Takes effect at once; regular gives the program's windows a taskbar entry.
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    /// Remembered as given; 0 means the defaults (nothing hidden or refused).
    virtual void setPresentationOptions(quint32 options) = 0;
    virtual quint32 presentationOptions() const = 0;
    /// Brings the program's windows to the front, even while another application is active.
    virtual void activateIgnoringOtherApps() = 0;
    /// One of the program's windows has the keyboard focus.
    virtual bool isActive() const = 0;
    /// Ends the event loop with status 0; returns at once.
    virtual void terminate() = 0;
};

} // namespace brelwick
