#pragma once

#include "platform/Accounts.h"

#include <QDBusConnection>

namespace brelwick {

/// The user from the password database; the picture from ~/.face, else from
/// AccountsService on the system bus.
class LinuxAccounts final : public Accounts {
public:
    /// Each AccountsService call waits at most timeoutMs; two calls are made at most.
    explicit LinuxAccounts(QDBusConnection systemBus = QDBusConnection::systemBus(),
                           QString home = {}, int timeoutMs = 120);

    using Accounts::accountPicturePath;
    std::optional<QString> accountPicturePath(QDeadlineTimer deadline) const override;
    QString fullUserName() const override;
    QString shortUserName() const override;

private:
    std::optional<QString> accountsServiceIcon(QDeadlineTimer deadline) const;
    int wait(const QDeadlineTimer& deadline) const;

    QDBusConnection bus_;
    QString home_;
    int timeoutMs_;
};

} // namespace brelwick
