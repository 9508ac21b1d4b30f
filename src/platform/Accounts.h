#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <optional>

namespace brelwick {

/// The logged-in user as the account database describes them.
class Accounts {
public:
    virtual ~Accounts() = default;
    /// A caller that gives no deadline waits at most this long.
    static constexpr int kPictureBudgetMs = 240;
    /// A readable image file the user chose as their picture; nothing when none is set or
    /// the account service has not answered by deadline.
    virtual std::optional<QString> accountPicturePath(QDeadlineTimer deadline) const = 0;
    std::optional<QString> accountPicturePath() const {
        return accountPicturePath(QDeadlineTimer(kPictureBudgetMs));
    }
    /// The user's full name; the login name when the account has none; empty if unknown.
    virtual QString fullUserName() const = 0;
    /// The login name; empty if unknown.
    virtual QString shortUserName() const = 0;
};

} // namespace brelwick
