#pragma once

#include "platform/SecretPrompt.h"

namespace brelwick {

/// Reads from /dev/tty with echo off; the terminal's mode is restored on every path.
class TtySecretPrompt final : public SecretPrompt {
public:
    std::optional<QString> readSecret(const QString& prompt) override;
};

} // namespace brelwick
