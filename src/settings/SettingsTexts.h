#pragma once

#include <QString>

// Every text of the settings window and the password dialog, as the user reads it.
namespace brelwick::SettingsTexts {

inline const QString windowTitle = QStringLiteral("brelwick");
inline const QString tabGeneral = QStringLiteral("일반");
inline const QString tabAwake = QStringLiteral("깨어 있기");
inline const QString tabLock = QStringLiteral("잠긴 척");

inline const QString generalHeader = QStringLiteral("일반");
inline const QString awakeHeader = QStringLiteral("깨어 있기 (잠자기 방지)");
inline const QString lockHeader = QStringLiteral("잠긴 척하기");

// General pane
inline const QString appTitle = QStringLiteral("brelwick");
inline const QString tagline = QStringLiteral("Looks locked. Keeps working.");
inline const QString versionPrefix = QStringLiteral("버전 ");
inline const QString loginLaunch = QStringLiteral("로그인 시 자동 실행");
inline const QString websitePrefix = QStringLiteral("웹사이트  ");
inline const QString reportLabel = QStringLiteral("문제 알리기");
inline const QString reportButton = QStringLiteral("메일 쓰기…");
inline const QString reportNote =
    QStringLiteral("기기 정보와 최근 기록(잠금·해제 시각 등)을 메일에 자동으로 넣어요. "
                   "비밀번호나 화면 내용은 넣지 않아요.");

inline const QString passwordInitial = QStringLiteral("brelwick 잠금 비밀번호를 정해 주세요");
inline const QString passwordChange = QStringLiteral("새 비밀번호");
inline const QString passwordInfo = QStringLiteral(
    "잠금화면을 풀 때 쓰는 비밀번호예요. Mac 로그인 비밀번호와 달라도 됩니다. (4자 이상)");
inline const QString passwordPlaceholder = QStringLiteral("비밀번호");
inline const QString passwordAgainPlaceholder = QStringLiteral("한 번 더");
inline const QString saveButton = QStringLiteral("저장");
inline const QString cancelButton = QStringLiteral("취소");
inline const QString passwordRefused = QStringLiteral("두 칸이 같고 4자 이상이어야 해요");
inline const QString passwordSaveFailed = QStringLiteral("비밀번호를 저장하지 못했어요");

} // namespace brelwick::SettingsTexts
