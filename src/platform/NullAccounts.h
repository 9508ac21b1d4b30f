#pragma once

#include "platform/Accounts.h"

namespace brelwick {

/// An account database that knows nothing: no picture and empty names.
class NullAccounts final : public Accounts {
public:
    using Accounts::accountPicturePath;
    std::optional<QString> accountPicturePath(QDeadlineTimer) const override {
        return std::nullopt;
    }
    QString fullUserName() const override { return {}; }
    QString shortUserName() const override { return {}; }
};

} // namespace brelwick
