#pragma once

#include "platform/Accounts.h"

namespace brelwick::test {

/// A user whose picture and names the test sets.
class FakeAccounts final : public Accounts {
public:
    using Accounts::accountPicturePath;
    std::optional<QString> accountPicturePath(QDeadlineTimer) const override { return picture; }
    QString fullUserName() const override { return fullName; }
    QString shortUserName() const override { return shortName; }

    std::optional<QString> picture;
    QString fullName = QStringLiteral("Mina Park");
    QString shortName = QStringLiteral("mina");
};

} // namespace brelwick::test
