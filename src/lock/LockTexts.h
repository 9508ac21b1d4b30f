#pragma once

#include <QString>

namespace brelwick::LockTexts {

/// In place of the password field while another program holds the keyboard.
inline const QString inputNotCaptured = QStringLiteral("아직 입력을 받을 수 없어요");

} // namespace brelwick::LockTexts
