#pragma once

#include "settings/PasswordDialog.h"

namespace brelwick {

/// The dialog itself: message, explanation, two hidden fields, "저장" and "취소".
class PasswordEntryDialog final : public PasswordEntry {
public:
    std::optional<Answer> ask(bool initial) override;
};

} // namespace brelwick
