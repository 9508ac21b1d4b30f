#pragma once

#include <QString>
#include <optional>

namespace brelwick {

/// Reads a secret typed at the controlling terminal without echoing it.
class SecretPrompt {
public:
    virtual ~SecretPrompt() = default;
    /// Shows prompt, reads one line; nothing when there is no terminal or the read fails.
    virtual std::optional<QString> readSecret(const QString& prompt) = 0;
};

} // namespace brelwick
