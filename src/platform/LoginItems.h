#pragma once

#include <QString>

namespace brelwick {

/// Whether the session starts the agent at login, and the switch for it.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    /// The session will start the agent at the next login.
    virtual bool enabled() const = 0;
    /// False with *error set when the session's record could not be changed.
    virtual bool enable(QString* error) = 0;
    virtual bool disable(QString* error) = 0;
};

} // namespace brelwick
