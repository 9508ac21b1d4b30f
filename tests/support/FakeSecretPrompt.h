#pragma once

#include "platform/SecretPrompt.h"

#include <QStringList>
#include <deque>

namespace brelwick::test {

/// Answers prompts from a script; nothing (a failed read) once the script runs out.
class FakeSecretPrompt final : public SecretPrompt {
public:
    explicit FakeSecretPrompt(std::deque<std::optional<QString>> answers)
        : answers_(std::move(answers)) {}
    std::optional<QString> readSecret(const QString& prompt) override {
        prompts << prompt;
        std::optional<QString> next;
        if (!answers_.empty()) {
            next.swap(answers_.front());
            answers_.pop_front();
        }
        return next;
    }
    QStringList prompts;

private:
    std::deque<std::optional<QString>> answers_;
};

} // namespace brelwick::test
