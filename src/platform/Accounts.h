#pragma once

#include <QString>
#include <optional>

namespace brelwick {

/// The logged-in user as the account database describes them.
class Accounts {
public:
    virtual ~Accounts() = default;
    /// A readable image file the user chose as their picture; nothing when none is set.
    /// Never blocks the caller for more than about a quarter of a second.
    virtual std::optional<QString> accountPicturePath() const = 0;
    /// The user's full name; the login name when the account has none; empty if unknown.
    virtual QString fullUserName() const = 0;
    /// The login name; empty if unknown.
    virtual QString shortUserName() const = 0;
};

} // namespace brelwick
