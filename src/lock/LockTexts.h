#pragma once

#include "platform/LockCover.h"

#include <QString>

namespace brelwick::LockTexts {

/// In place of the password field while another program holds the keyboard.
inline const QString inputNotCaptured = QStringLiteral("아직 입력을 받을 수 없어요");

/// The prompt, by the first preferred language.
inline const QString promptKorean = QStringLiteral("암호 입력");
inline const QString promptJapanese = QStringLiteral("パスワードを入力");
inline const QString promptOther = QStringLiteral("Enter Password");

/// The field's placeholder, in the desktop look and in the classic one.
inline const QString placeholderDesktop = QStringLiteral("암호 입력");
inline const QString placeholderClassic = QStringLiteral("brelwick 암호");
/// The message line as the view opens, with and without a usable fingerprint reader.
inline const QString hintDesktopFingerprint = QStringLiteral("지문 또는 암호 입력");
inline const QString hintClassicFingerprint = QStringLiteral("화면을 누르면 지문으로 풀 수 있어요");
inline const QString hintClassic = QStringLiteral("brelwick 암호를 입력하세요");
/// The fingerprint button.
inline const QString fingerprintButton = QStringLiteral("지문");
inline const QString fingerprintButtonTip = QStringLiteral("지문으로 풀기");

/// Why the fingerprint is asked for.
inline const QString fingerprintReason = QStringLiteral("잠긴 척을 풀어요");
/// The reader refuses for a while after too many failed tries.
inline const QString fingerprintLockedOut =
    QStringLiteral("지문이 잠시 잠겼어요. 암호를 입력하세요.");
/// After too many wrong passwords: while blocked, and when the block begins.
inline QString tryAgainInSeconds(int seconds) {
    return QStringLiteral("잠시 후 다시 시도하세요 (%1초)").arg(seconds);
}
inline const QString tryAgainLater = QStringLiteral("잠시 후 다시 시도하십시오.");

/// The preview command, when the view could not be drawn.
inline const QString previewNotDrawn = QStringLiteral("그림을 만들 수 없음");

/// Lines of the diagnostic log.
inline QString fingerprintRequestLog(bool active) {
    return QStringLiteral("Touch ID 요청 (active=%1)")
        .arg(active ? QStringLiteral("true") : QStringLiteral("false"));
}
inline QString fingerprintResultLog(bool ok, int code) {
    return QStringLiteral("Touch ID 결과 ok=%1 code=%2")
        .arg(ok ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(code);
}
inline const QString grabRefusedLog =
    QStringLiteral("입력 잡기 실패: 다른 프로그램이 키보드나 포인터를 잡고 있음");
// The compositor's cover (Wayland): what it is, for the log and the lock pane.
inline const QString coverService = QStringLiteral("잠금 덮개");
inline QString coverKind(LockCover::Kind kind) {
    switch (kind) {
    case LockCover::Kind::sessionLock:
        return QStringLiteral("컴포지터의 세션 잠금");
    case LockCover::Kind::overlayWithInhibitor:
        return QStringLiteral("맨 위 오버레이, 다른 앱의 입력을 막음");
    case LockCover::Kind::overlayWithShortcutsInhibit:
        return QStringLiteral("맨 위 오버레이, 데스크톱 단축키를 막음");
    case LockCover::Kind::fullScreen:
        return QStringLiteral("전체 화면 창, 데스크톱 단축키를 막음");
    case LockCover::Kind::none:
        break;
    }
    return QStringLiteral("없음");
}
inline QString coverKind(LockCover::Kind kind, const QString& protocols) {
    return protocols.isEmpty() ? coverKind(kind)
                               : QStringLiteral("%1: %2").arg(coverKind(kind), protocols);
}
inline const QString noCoverProtocol =
    QStringLiteral("컴포지터가 세션 잠금도 레이어 셸도 xdg-shell도 제공하지 않음");
// The lock pane's line on a Wayland desktop.
inline QString coverPaneLine(LockCover::Kind kind, const QString& protocols) {
    return QStringLiteral("잠금 덮개: %1").arg(coverKind(kind, protocols));
}
inline const QString fullScreenWeaker =
    QStringLiteral("이 데스크톱에서는 잠금 화면이 전체 화면 창이라 데스크톱이 자기 알림이나 패널을 "
                   "그 위에 띄울 수 있어요.");
inline const QString noCoverPane = QStringLiteral(
    "이 데스크톱은 앱이 화면을 덮게 해 주지 않아서 잠긴 척이 다른 창을 막지 못해요.");
inline const QString coverRefusedLog =
    QStringLiteral("잠금 덮개 거절됨: 다른 프로그램이 화면을 잠그고 있어 다시 시도해요");
inline const QString coverLostLog =
    QStringLiteral("잠금 덮개가 사라짐: 컴포지터가 끝냈어요. 다시 덮어요");
inline QString coverUpLog(int screens) {
    return QStringLiteral("잠금 덮개가 모든 화면을 덮음: %1개").arg(screens);
}

} // namespace brelwick::LockTexts
