#pragma once

#include <QString>

// Every text of the shortcut rules, as the user reads it.
namespace brelwick::PrefsTexts {

inline const QString lockName = QStringLiteral("잠긴 척하기");
inline const QString awakeName = QStringLiteral("깨어 있기");

inline const QString sameTitle = QStringLiteral("단축키가 겹쳐요");
inline QString sameText(const QString& keys, const QString& otherName) {
    return keys + QStringLiteral(" 은(는) 이미 ") + otherName +
           QStringLiteral(" 단축키예요. 다른 조합을 눌러 주세요.");
}

inline const QString systemTitle = QStringLiteral("macOS가 쓰는 단축키예요");
inline QString systemText(const QString& keys, const QString& label) {
    return keys + QStringLiteral(" 은(는) ") + label +
           QStringLiteral("에 쓰여요. 다른 조합을 눌러 주세요.");
}

inline const QString takenTitle = QStringLiteral("다른 앱이 쓰는 단축키예요");
inline QString takenText(const QString& keys, const QString& targetName) {
    return keys + QStringLiteral(" 은(는) 다른 앱(예: 창 정리 앱)이 먼저 쓰고 있어서 ") +
           targetName + QStringLiteral("에 쓸 수 없어요. 다른 조합을 눌러 주세요.");
}

} // namespace brelwick::PrefsTexts
