#pragma once

#include <QtGlobal>

namespace brelwick {

/// The application object's services that the lock and the agent rely on.
class ApplicationServices {
public:
    virtual ~ApplicationServices() = default;
    /// Raises the program's shown windows and gives the keyboard to one of them, even while
    /// another program has it.
    virtual void raiseAndFocus() = 0;
    /// One of the program's windows has the keyboard focus.
    virtual bool isActive() const = 0;
    /// Ends the event loop with status 0; returns at once.
    virtual void terminate() = 0;
};

} // namespace brelwick
